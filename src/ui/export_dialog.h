#pragma once

#include "io/image_commands.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace tc {

struct EditorState;

// "Export Image": format, quality (JPEG and WebP), scale, file name, the folder it goes to and the
// output size. The name is asked here only: Export writes into the folder shown, which
// "Choose…" changes.
class ExportDialog : public QDialog {
    Q_OBJECT
public:
    using ChooseFolder = std::function<QString(const QString& current)>;
    ExportDialog(const EditorState& state, const ExportOptions& last, const QString& folder, ChooseFolder chooseFolder,
                 QWidget* parent = nullptr);
    ExportOptions options() const;
    // The file to write and the format it is written in (see exportTarget).
    QString path() const;
    ImageFormat format() const;
    QString folder() const { return m_folder; }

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
    QLabel* m_folderLabel;
    QString m_folder;
    ChooseFolder m_chooseFolder;
    QLabel* m_output;
};

} // namespace tc
