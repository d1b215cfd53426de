/*
 * Builds the Layer Styles dialog from the section and field tables: one checkable tab button, one
 * page and one "enabled" check box per section, then one control per field on its section's page.
 * Each field adds a loader, which copies its value from a record into the control, and a reader,
 * which copies it back, at matching positions. prepare() runs the loaders on the record chosen for
 * editing, and collected() runs the readers into a fresh record. Apply hands that record to
 * applyLayerStyles only while a layer is active; Reset calls resetLayerStyles; Cancel closes
 * without touching the state.
 */
#include "ui/layer_styles_dialog.h"

#include "core/editor_state.h"
#include "styles/style_commands.h"
#include "ui/color_well.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace tc {
namespace {

QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QString numberText(double v)
{
    return QString::number(std::round(v * 100) / 100);
}

} // namespace

LayerStylesDialog::LayerStylesDialog(EditorState& state, QWidget* parent) : QDialog(parent), m_state(state)
{
    setObjectName("modal-layer-styles");
    setWindowTitle("Layer Styles");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* tabRow = new QHBoxLayout;
    tabRow->setSpacing(2);
    layout->addLayout(tabRow);
    m_tabs = new QButtonGroup(this);
    m_tabs->setExclusive(true);
    m_pages = new QStackedWidget;
    layout->addWidget(m_pages, 1);

    std::vector<QFormLayout*> forms;
    // Button ids, check boxes and stacked pages are all added in section order, so a section's
    // index is its tab id, its page index and its slot in m_enabled.
    for (size_t i = 0; i < kStyleSections.size(); ++i) {
        const StyleSection& section = kStyleSections[i];
        auto* tab = new QPushButton(text(section.tab));
        tab->setObjectName("style-tab-" + text(section.key));
        tab->setCheckable(true);
        tab->setFlat(true);
        tab->setFocusPolicy(Qt::TabFocus);
        m_tabs->addButton(tab, int(i));
        tabRow->addWidget(tab);
        auto* page = new QWidget;
        auto* form = new QFormLayout(page);
        auto* check = new QCheckBox(text(section.check));
        check->setObjectName("style-" + text(section.key) + "-enabled");
        form->addRow(check);
        m_enabled.push_back(check);
        forms.push_back(form);
        m_pages->addWidget(page);
    }
    tabRow->addStretch(1);
    // idClicked passes the button id set above, which is also the page index switchStyleTab shows.
    connect(m_tabs, &QButtonGroup::idClicked, this, &LayerStylesDialog::switchStyleTab);

    for (const StyleField& f : styleFields()) {
        // Object names take the form "style-<section key>-<field key>"; the value label of a
        // slider adds "-val".
        const QString id = "style-" + text(kStyleSections[size_t(f.section)].key) + "-" + text(f.key);
        QFormLayout* form = forms[size_t(f.section)];
        switch (f.kind) {
        case StyleFieldKind::Colour: {
            auto* well = new ColorWell(text(f.label), {});
            well->setObjectName(id);
            form->addRow(text(f.label), well);
            m_loaders.push_back([well, f](LayerStyles& s) { well->setHex(f.colour(s)); });
            m_readers.push_back([well, f](LayerStyles& s) { f.colour(s) = well->hex(); });
            break;
        }
        case StyleFieldKind::Number: {
            auto* row = new QWidget;
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            auto* slider = new QSlider(Qt::Horizontal);
            slider->setObjectName(id);
            slider->setRange(int(f.min), int(f.max));
            slider->setSingleStep(1);
            auto* value = new QLabel;
            value->setObjectName(id + "-val");
            value->setMinimumWidth(48);
            const QString unit = styleFieldUnit(f.key);
            // While the user drags, the label shows the slider's whole number plus the field's
            // unit.
            connect(slider, &QSlider::valueChanged, value, [value, unit](int v) { value->setText(QString::number(v) + unit); });
            h->addWidget(slider, 1);
            h->addWidget(value);
            form->addRow(text(f.label), row);
            // setValue runs first and its valueChanged writes the whole-number text; the setText
            // after it replaces that with the value rounded to two decimals, so a loaded 12.35
            // shows as "12.35" even though the slider sits at 12.
            m_loaders.push_back([slider, value, unit, f](LayerStyles& s) {
                const double v = f.number(s);
                slider->setValue(int(std::lround(v)));
                value->setText(numberText(v) + unit);
            });
            // A value the slider cannot show exactly (a fraction from a file) is kept until moved.
            m_readers.push_back([slider, f, this](LayerStyles& s) {
                // The loaded value is read from a copy, so m_loadedFrom itself is never written
                // through f.number.
                LayerStyles before = m_loadedFrom;
                const double loaded = f.number(before);
                // A loaded 12.4 puts the slider at 12. If the slider still reads 12, the reader
                // keeps 12.4; if it was moved to 15, the reader writes 15. This relies on load()
                // having set m_loadedFrom before any loader ran.
                f.number(s) = std::lround(loaded) == slider->value() ? loaded : slider->value();
            });
            break;
        }
        case StyleFieldKind::Choice: {
            auto* combo = new QComboBox;
            combo->setObjectName(id);
            for (const StyleChoice& c : f.choices)
                combo->addItem(text(c.label), text(c.name));
            form->addRow(text(f.label), combo);
            m_loaders.push_back([combo, f](LayerStyles& s) { combo->setCurrentIndex(f.getChoice(s)); });
            // currentIndex is -1 when the combo has no current item; that case is stored as the
            // first choice.
            m_readers.push_back([combo, f](LayerStyles& s) { f.setChoice(s, std::max(0, combo->currentIndex())); });
            break;
        }
        }
    }

    auto* buttons = new QDialogButtonBox;
    auto* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    auto* reset = buttons->addButton("Reset", QDialogButtonBox::ResetRole);
    auto* apply = buttons->addButton("Apply", QDialogButtonBox::AcceptRole);
    cancel->setObjectName("layer-styles-cancel");
    reset->setObjectName("layer-styles-reset");
    apply->setObjectName("layer-styles-apply");
    apply->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Reset closes the dialog straight away, so the controls never show the reset values.
    connect(reset, &QPushButton::clicked, this, [this] {
        resetLayerStyles(m_state);
        accept();
    });
    connect(apply, &QPushButton::clicked, this, [this] {
        // The modal only opens with an active layer; if it went, there is nothing to style.
        if (getActiveLayer(m_state))
            applyLayerStyles(m_state, collected());
        accept();
    });
    layout->addWidget(buttons);
}

void LayerStylesDialog::prepare()
{
    // Loading also records the source as m_loadedFrom, which the number readers compare against
    // when Apply is pressed.
    load(stylesForEditing(m_state));
    switchStyleTab(0);
}

void LayerStylesDialog::load(const LayerStyles& styles)
{
    // This is set before the loaders run.
    m_loadedFrom = styles;
    LayerStyles s = styles;
    for (size_t i = 0; i < kStyleSections.size(); ++i)
        m_enabled[i]->setChecked(kStyleSections[i].enabled(s));
    for (const auto& load : m_loaders)
        load(s);
}

void LayerStylesDialog::switchStyleTab(int index)
{
    if (QAbstractButton* tab = m_tabs->button(index))
        tab->setChecked(true);
    m_pages->setCurrentIndex(index);
}

LayerStyles LayerStylesDialog::collected() const
{
    // Starts from a default-constructed record; only the enabled flags and the fields in the table
    // are overwritten, so anything else keeps its default.
    LayerStyles s;
    for (size_t i = 0; i < kStyleSections.size(); ++i)
        kStyleSections[i].enabled(s) = m_enabled[i]->isChecked();
    for (const auto& read : m_readers)
        read(s);
    return s;
}

} // namespace tc
