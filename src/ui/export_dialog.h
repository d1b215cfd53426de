#pragma once

#include "io/image_commands.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace tc {

struct EditorState;

// "Export Image": format, quality (JPEG and WebP), scale, file name and the output size.
class ExportDialog : public QDialog {
    Q_OBJECT
public:
    ExportDialog(const EditorState& state, const ExportOptions& last, QWidget* parent = nullptr);
    ExportOptions options() const;
    QString fileName() const;

private:
    void refresh();

    const EditorState& m_state;
    QComboBox* m_format;
    QLabel* m_qualityLabel;
    QWidget* m_qualityRow;
    QSlider* m_quality;
    QLabel* m_qualityText;
    QComboBox* m_scale;
    QLineEdit* m_name;
    QLabel* m_output;
};

} // namespace tc
