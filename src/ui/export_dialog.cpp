/*
 * Builds the Export Image dialog and keeps its labels in step with its inputs. Each change of
 * format, scale, quality or filename calls refresh, which shows the quality row only for a lossy
 * resolved format and rewrites the output size, the folder and the full target path shown as the
 * folder's tooltip. The folder changes only through the ChooseFolder callback the caller supplies.
 * options() reads the raw widget values, while path() and format() pass the typed name and chosen
 * format through exportTarget, so both can differ from the combo. The EditorState is held by
 * reference and must outlive the dialog.
 */
#include "ui/export_dialog.h"

#include "core/editor_state.h"

#include <QComboBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace tc {

ExportDialog::ExportDialog(const EditorState& state, const ExportOptions& last, const QString& folder,
                           ChooseFolder chooseFolder, QWidget* parent)
    : QDialog(parent), m_state(state), m_folder(folder), m_chooseFolder(std::move(chooseFolder))
{
    setObjectName("modal-export");
    setWindowTitle("Export Image");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_format = new QComboBox;
    m_format->setObjectName("export-format");
    for (const ExportFormatInfo& f : kExportFormats)
        m_format->addItem(QString::fromUtf8(f.label.data(), qsizetype(f.label.size())), int(f.format));
    // findData gives -1 when the last format is not in kExportFormats; max(0, …) then falls back
    // to the first entry.
    m_format->setCurrentIndex(std::max(0, m_format->findData(int(last.format))));
    form->addRow("Format", m_format);

    m_qualityRow = new QWidget;
    auto* q = new QHBoxLayout(m_qualityRow);
    q->setContentsMargins(0, 0, 0, 0);
    m_quality = new QSlider(Qt::Horizontal);
    m_quality->setObjectName("export-quality");
    m_quality->setRange(1, 100);
    // QSlider clamps a remembered quality outside 1 to 100 into range.
    m_quality->setValue(last.quality);
    m_qualityText = new QLabel;
    q->addWidget(m_quality, 1);
    q->addWidget(m_qualityText);
    m_qualityLabel = new QLabel("Quality");
    form->addRow(m_qualityLabel, m_qualityRow);

    m_scale = new QComboBox;
    m_scale->setObjectName("export-scale");
    for (const ExportScaleInfo& s : kExportScales)
        m_scale->addItem(QString::fromUtf8(s.label.data(), qsizetype(s.label.size())), s.scale);
    // As with the format, a remembered scale that is not listed falls back to the first entry.
    m_scale->setCurrentIndex(std::max(0, m_scale->findData(last.scale)));
    form->addRow("Scale", m_scale);

    m_name = new QLineEdit(exportBaseName(state));
    m_name->setObjectName("export-filename");
    form->addRow("Filename", m_name);
    auto* folderRow = new QHBoxLayout;
    m_folderLabel = new QLabel;
    m_folderLabel->setObjectName("export-folder");
    // Plain text keeps a folder name containing markup characters from being rendered as rich
    // text.
    m_folderLabel->setTextFormat(Qt::PlainText);
    auto* choose = new QPushButton(QString::fromUtf8("Choose\u2026"));
    choose->setObjectName("export-choose-folder");
    // Not an auto-default button, so Enter accepts with Export rather than opening the folder
    // chooser.
    choose->setAutoDefault(false);
    connect(choose, &QPushButton::clicked, this, [this] {
        // A missing callback or a cancelled choice (an empty string) leaves the folder and the
        // labels as they were.
        const QString chosen = m_chooseFolder ? m_chooseFolder(m_folder) : QString();
        if (!chosen.isEmpty()) {
            m_folder = chosen;
            refresh();
        }
    });
    folderRow->addWidget(m_folderLabel, 1);
    folderRow->addWidget(choose);
    form->addRow("Save in", folderRow);
    m_output = new QLabel;
    m_output->setObjectName("export-output");
    form->addRow("Output", m_output);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox;
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    QPushButton* ok = buttons->addButton("Export", QDialogButtonBox::AcceptRole);
    ok->setObjectName("export-ok");
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(m_format, &QComboBox::currentIndexChanged, this, &ExportDialog::refresh);
    connect(m_scale, &QComboBox::currentIndexChanged, this, &ExportDialog::refresh);
    connect(m_quality, &QSlider::valueChanged, this, &ExportDialog::refresh);
    connect(m_name, &QLineEdit::textChanged, this, &ExportDialog::refresh);
    // Fills the labels once, before any change signal has arrived.
    refresh();
}

void ExportDialog::refresh()
{
    const ExportOptions o = options();
    // A typed extension decides the format written, and so whether a quality applies.
    const ExportFormatInfo* info = exportFormatInfo(exportTarget(m_name->text(), o.format).format);
    // info is null for a format outside the table, which hides the quality row as well.
    m_qualityRow->setVisible(info && info->lossy);
    m_qualityLabel->setVisible(info && info->lossy);
    m_qualityText->setText(QString::number(o.quality) + "%");
    m_output->setText(exportOutputText(m_state, o.scale));
    m_folderLabel->setText(QDir::toNativeSeparators(m_folder));
    m_folderLabel->setToolTip(QDir(m_folder).filePath(exportTarget(m_name->text(), o.format).fileName));
}

ExportOptions ExportDialog::options() const
{
    ExportOptions o;
    o.format = ImageFormat(m_format->currentData().toInt());
    o.quality = m_quality->value();
    o.scale = m_scale->currentData().toDouble();
    return o;
}

// Resolves folder and name exactly as the tooltip in refresh does, so the tooltip shows the file
// Export will write.
QString ExportDialog::path() const
{
    return QDir(m_folder).filePath(exportTarget(m_name->text(), options().format).fileName);
}

ImageFormat ExportDialog::format() const
{
    return exportTarget(m_name->text(), options().format).format;
}

} // namespace tc
