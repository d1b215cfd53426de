#include "core/editor_state.h"

#include "core/pixel_version.h"

namespace tc {

namespace {
EditorHooks& silentHooks()
{
    static EditorHooks h;
    return h;
}
} // namespace

EditorState::EditorState() : hooks(&silentHooks()) {}
EditorState::~EditorState() = default;

void setHooks(EditorState& state, EditorHooks* hooks)
{
    state.hooks = hooks ? hooks : &silentHooks();
}

void toast(EditorState& state, const QString& message)
{
    state.hooks->toast(message);
}

namespace {

// A free transform belongs to its layer and to the document as it was when it started: a
// change of layer, any history step or a tab switch drops it.
void dropStaleTransform(EditorState& state, DocumentChange::Kind kind)
{
    using K = DocumentChange::Kind;
    if (!state.transformState)
        return;
    const Layer* active = getActiveLayer(state);
    const bool otherLayer = !active || active->id != state.transformState->layer;
    if (!(kind == K::HistoryPanel || kind == K::Tabs || (kind == K::LayersPanel && otherLayer)))
        return;
    state.transformState.reset();
    if (state.tool == "transform")
        setTool(state, "move");
}

} // namespace

void notify(EditorState& state, DocumentChange::Kind kind, QRect dirty)
{
    dropStaleTransform(state, kind);
    state.hooks->changed(DocumentChange{kind, dirty});
}

void setTool(EditorState& state, const std::string& name)
{
    if (state._toolSwitch)
        state._toolSwitch(name);
    else
        _storeTool(state, name);
}

void _storeTool(EditorState& state, const std::string& name)
{
    const bool wasPencil = state.tool == "pencil";
    state._brushPixelMode = name == "pencil";
    state.tool = name;
    state._toolStatus.clear();
    if (name != "text")
        state._userPickedTextColor = false;
    notify(state, DocumentChange::Kind::Tool);
    // Pixel mode changes how the picture is displayed.
    if (wasPencil != (name == "pencil"))
        notify(state, DocumentChange::Kind::Canvas);
}

Layer* getActiveLayer(EditorState& state)
{
    const int i = state.activeLayerIdx;
    return i >= 0 && i < int(state.layers.size()) ? &state.layers[i] : nullptr;
}

const Layer* getActiveLayer(const EditorState& state)
{
    const int i = state.activeLayerIdx;
    return i >= 0 && i < int(state.layers.size()) ? &state.layers[i] : nullptr;
}

int layerIndexOf(const EditorState& state, LayerId id)
{
    for (size_t i = 0; i < state.layers.size(); ++i)
        if (state.layers[i].id == id)
            return int(i);
    return -1;
}

void _markDirty(EditorState& state)
{
    state._isDirty = true;
    // An edit makes a stand-in a document of the user's.
    state._placeholder = false;
}

void _markClean(EditorState& state)
{
    state._isDirty = false;
}

} // namespace tc
