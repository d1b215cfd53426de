/*
 * Builds the modal "New Document" dialog: a grid of preset buttons that write their sizes into the
 * width and height fields, the custom size form with a background choice, and Cancel and Create.
 * fields() returns the field text unparsed together with the chosen background, leaving any
 * further checking to the caller.
 */
#include "ui/new_document_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tc {

NewDocumentDialog::NewDocumentDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("modal-new");
    setWindowTitle("New Document");
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    auto* presets = new QGridLayout;
    int i = 0;
    // Presets fill rows of three: the fifth preset (i = 4) goes to row 1, column 1.
    for (const NewDocPreset& preset : kNewDocPresets) {
        auto* b = new QPushButton(QString::fromUtf8(preset.label));
        // Without auto-default, Enter in a field triggers Create rather than the preset button
        // that last had focus.
        b->setAutoDefault(false);
        const int w = preset.width, h = preset.height;
        connect(b, &QPushButton::clicked, this, [this, w, h] {
            m_width->setText(QString::number(w));
            m_height->setText(QString::number(h));
        });
        presets->addWidget(b, i / 3, i % 3);
        ++i;
    }
    layout->addLayout(presets);

    auto* caption = new QLabel("Custom Size");
    QFont f = caption->font();
    f.setBold(true);
    caption->setFont(f);
    layout->addWidget(caption);

    auto* form = new QFormLayout;
    m_width = new QLineEdit("1920");
    m_width->setObjectName("new-width");
    m_height = new QLineEdit("1080");
    m_height->setObjectName("new-height");
    for (QLineEdit* e : {m_width, m_height})
        e->setValidator(new QIntValidator(0, 99999, e));
    m_background = new QComboBox;
    m_background->setObjectName("new-bg");
    m_background->addItems({"White", "Black", "Transparent"});
    form->addRow("Width", m_width);
    form->addRow("Height", m_height);
    form->addRow("Background", m_background);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox;
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    QPushButton* create = buttons->addButton("Create", QDialogButtonBox::AcceptRole);
    create->setObjectName("new-create");
    create->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

NewDocFields NewDocumentDialog::fields() const
{
    // Must follow the order of the combo's items. Clamping maps -1 (no current item) to White.
    static constexpr NewDocBackground kinds[] = {NewDocBackground::White, NewDocBackground::Black, NewDocBackground::Transparent};
    return NewDocFields{m_width->text(), m_height->text(), kinds[std::clamp(m_background->currentIndex(), 0, 2)]};
}

} // namespace tc
