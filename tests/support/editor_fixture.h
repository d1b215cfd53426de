#pragma once

#include "core/editor_state.h"
#include "support/recording_hooks.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace tc::test {

// An editor state with recording hooks and a given stack of layers (index 0 on top), recorded
// as the first history entry.
// The history's labels, oldest first.
QStringList historyLabels(const EditorState& state);

class EditorFixture : public ::testing::Test {
protected:
    EditorFixture() { setHooks(state, &hooks); }
    ~EditorFixture() override { setHooks(state, nullptr); }

    // Layers of the given sizes filled with an opaque colour each; the first is the top.
    void makeDocument(int w, int h, std::vector<Layer> layers);
    static Layer solidLayer(const QString& name, int w, int h, uint32_t argb, double x = 0, double y = 0);
    // The document composited afresh in full quality, and the picture as the cached composite
    // gives it back.
    Surface fullRender();
    Surface readBack();

    EditorState state;
    RecordingHooks hooks;
};

} // namespace tc::test
