/*
 * Runs a four-step dialog that gathers HeroSettings for a composited hero image and hands them to
 * the free tc::_heroBuild. Each bound control writes straight into a field of m_settings, so
 * settings change as the user edits and there is no apply step. The bound references stay valid
 * because the controls live inside the dialog that owns m_settings. Tabs, Back and Next all go
 * through _heroGoStep, which keeps the page, tab marks, Back's visibility and Next's text
 * together. Pictures come from the pick callback or a drop, are decoded by loadPicture and are
 * named on the matching drop zone.
 */
#include "ui/hero_wizard.h"

#include "core/editor_state.h"
#include "io/image_codec.h"
#include "ui/color_well.h"
#include "ui/compositing_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tc {
namespace {

QString text(std::string_view s)
{
    // Builds from pointer and length, so the string_view need not end in a zero byte.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A slider bound to an int of the settings, with its value and unit beside it.
QWidget* boundSlider(const QString& id, int min, int max, int& field, const QString& unit)
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(id);
    slider->setRange(min, max);
    slider->setValue(field);
    auto* value = new QLabel(QString::number(field) + unit);
    value->setMinimumWidth(44);
    // The field is captured by reference and written on every move, so it must outlive the slider.
    // The row is the connection context, so the link ends when the row is destroyed.
    QObject::connect(slider, &QSlider::valueChanged, row, [&field, value, unit](int v) {
        field = v;
        value->setText(QString::number(v) + unit);
    });
    h->addWidget(slider, 1);
    h->addWidget(value);
    return row;
}

QCheckBox* boundCheck(const QString& id, const QString& label, bool& field)
{
    auto* check = new QCheckBox(label);
    check->setObjectName(id);
    check->setChecked(field);
    QObject::connect(check, &QCheckBox::toggled, check, [&field](bool on) { field = on; });
    return check;
}

template <class E>
QComboBox* boundChoice(const QString& id, const QStringList& labels, E& field)
{
    auto* combo = new QComboBox;
    combo->setObjectName(id);
    combo->addItems(labels);
    // The enum's order must match the labels, since item i stands for E(i). std::max turns the -1
    // that the combo reports when it has no current item into 0.
    combo->setCurrentIndex(int(field));
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [&field](int i) { field = E(std::max(0, i)); });
    return combo;
}

QLabel* heading(const QString& title)
{
    auto* l = new QLabel(title);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// Tab texts, reused by _heroGoStep, which puts a tick before finished steps.
constexpr const char* kStepTitles[] = {"1 Canvas", "2 Background", "3 Product", "4 Blend"};

} // namespace

HeroWizard::HeroWizard(EditorState& state, std::function<QString()> pickImage, QWidget* parent)
    : QDialog(parent), m_state(state), m_pickImage(std::move(pickImage))
{
    setObjectName("modal-hero");
    setWindowTitle(QString::fromUtf8("\u2726 Quick Hero Shot"));
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(heading(QString::fromUtf8("\u2726 Quick Hero Shot")));
    auto* badge = new QLabel("COMPOSITING");
    badge->setObjectName("hero-badge");
    titleRow->addWidget(badge);
    titleRow->addStretch(1);
    layout->addLayout(titleRow);
    auto* tabRow = new QHBoxLayout;
    // Tab ids 1 to 4 are the step numbers, so idClicked can feed _heroGoStep directly.
    m_tabs = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        auto* tab = new QPushButton(kStepTitles[i]);
        tab->setObjectName("hero-step-" + QString::number(i + 1));
        tab->setCheckable(true);
        tab->setFlat(true);
        m_tabs->addButton(tab, i + 1);
        tabRow->addWidget(tab);
    }
    connect(m_tabs, &QButtonGroup::idClicked, this, &HeroWizard::_heroGoStep);
    layout->addLayout(tabRow);
    m_pages = new QStackedWidget;
    // Pages are added in step order, so a page's index is its step minus one.
    m_pages->addWidget(canvasStep());
    m_pages->addWidget(backgroundStep());
    m_pages->addWidget(productStep());
    m_pages->addWidget(blendStep());
    layout->addWidget(m_pages, 1);
    auto* buttons = new QHBoxLayout;
    m_back = new QPushButton(QString::fromUtf8("\u2190 Back"));
    m_back->setObjectName("hero-back");
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("hero-cancel");
    m_next = new QPushButton;
    m_next->setObjectName("hero-next");
    // Next is the default button, so Return advances or, on the last step, builds.
    m_next->setDefault(true);
    buttons->addWidget(m_back);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(m_next);
    layout->addLayout(buttons);
    connect(m_back, &QPushButton::clicked, this, &HeroWizard::_heroPrev);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_next, &QPushButton::clicked, this, &HeroWizard::_heroNext);
    // Runs last because it sets texts and visibility on m_back and m_next, which must exist by
    // then.
    _heroGoStep(1);
}

QWidget* HeroWizard::canvasStep()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(heading("Cover Image Presets"));
    auto* grid = new QGridLayout;
    auto* presets = new QButtonGroup(page);
    auto* width = new QSpinBox;
    auto* height = new QSpinBox;
    // Presets sit five to a row. Clicking one only sets the spin boxes, whose handlers then write
    // the size into m_settings.
    for (size_t i = 0; i < kHeroSizes.size(); ++i) {
        const HeroSize& size = kHeroSizes[i];
        auto* b = new QPushButton(text(size.label) + "\n" + QString::number(size.w) + QString::fromUtf8("\u00d7") + QString::number(size.h));
        b->setObjectName("hero-size");
        b->setCheckable(true);
        // Only the "YouTube" preset starts checked. This marks the button but does not set the
        // size.
        b->setChecked(size.label == "YouTube");
        presets->addButton(b);
        grid->addWidget(b, int(i) / 5, int(i) % 5);
        connect(b, &QPushButton::clicked, this, [width, height, size] {
            width->setValue(size.w);
            height->setValue(size.h);
        });
    }
    v->addLayout(grid);
    auto* form = new QFormLayout;
    for (QSpinBox* box : {width, height})
        box->setRange(kHeroMinSide, kHeroMaxSide);
    width->setObjectName("hero-width");
    height->setObjectName("hero-height");
    width->setValue(m_settings.w);
    height->setValue(m_settings.h);
    m_sizeLabel = new QLabel;
    m_sizeLabel->setObjectName("hero-size-label");
    // Shared by both boxes and called once below, so the label shows the starting size before any
    // edit.
    m_syncSize = [this] { m_sizeLabel->setText(QString::number(m_settings.w) + QString::fromUtf8("\u00d7") + QString::number(m_settings.h)); };
    // Each box writes its own dimension and then refreshes the label.
    connect(width, &QSpinBox::valueChanged, this, [this](int v) { m_settings.w = v, m_syncSize(); });
    connect(height, &QSpinBox::valueChanged, this, [this](int v) { m_settings.h = v, m_syncSize(); });
    m_syncSize();
    form->addRow("Width", width);
    form->addRow("Height", height);
    form->addRow(m_sizeLabel);
    v->addLayout(form);
    v->addStretch(1);
    return page;
}

QWidget* HeroWizard::backgroundStep()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    // The index order Gradient, Solid Color, Load Image must match both the background enum and
    // the page order of options below.
    auto* type = boundChoice("hero-bg-type", {"Gradient", "Solid Color", "Load Image"}, m_settings.background);
    form->addRow("Type", type);
    v->addLayout(form);
    auto* options = new QStackedWidget;
    v->addWidget(options);

    auto* gradient = new QWidget;
    auto* gform = new QFormLayout(gradient);
    GradientFill& g = m_settings.gradient;
    // Makes a colour well whose clicks copy its hex value into a string field of m_settings. The
    // field reference points into the dialog's own settings, so the handler stays valid as long as
    // the well does.
    auto well = [&](const char* id, const char* label, QString& field) {
        auto* w = new ColorWell(label, {});
        w->setObjectName(id);
        w->setHex(field);
        // Runs after the well's own handler (connected first), so the chosen colour is in.
        connect(w, &QToolButton::clicked, this, [w, &field] { field = w->hex(); });
        return w;
    };
    auto* c1 = well("hero-c1", "Color 1", g.c1);
    auto* c2 = well("hero-c2", "Color 2", g.c2);
    auto* c3 = well("hero-c3", "Color 3", g.c3);
    // Picking a preset writes all three colours into the settings and repaints the wells.
    // m_presets receives the preset button group, which showHeroWizard uses later.
    QWidget* swatches = gradientPresetGrid("hero-grad-preset", [c1, c2, c3, &g](const GradientPreset& p) {
        g.c1 = text(p.c1), g.c2 = text(p.c2), g.c3 = text(p.c3);
        c1->setHex(g.c1), c2->setHex(g.c2), c3->setHex(g.c3);
    }, &m_presets);
    gform->addRow(swatches);
    gform->addRow("Color 1", c1);
    gform->addRow("Color 2", c2);
    gform->addRow("Color 3", c3);
    auto* direction = new QComboBox;
    direction->setObjectName("hero-direction");
    for (const GradientDirection& d : kGradientDirections)
        direction->addItem(text(d.label), text(d.value));
    connect(direction, &QComboBox::currentIndexChanged, this,
            [this, direction] { m_settings.gradient.direction = direction->currentData().toString().toStdString(); });
    gform->addRow("Direction", direction);
    gform->addRow("3-Stop", boundCheck("hero-three", "Use third color stop", g.threeStops));
    options->addWidget(gradient);

    auto* solid = new QWidget;
    auto* sform = new QFormLayout(solid);
    sform->addRow("Color", well("hero-solid", "Color", m_settings.solid));
    options->addWidget(solid);

    auto* image = new QWidget;
    auto* iform = new QFormLayout(image);
    m_bgZone = new QPushButton("Click or drop a background image");
    m_bgZone->setObjectName("hero-bg-drop");
    m_bgZone->setMinimumHeight(60);
    connect(m_bgZone, &QPushButton::clicked, this, [this] {
        // An empty path, or no pick callback at all, means nothing was chosen.
        if (const QString path = m_pickImage ? m_pickImage() : QString(); !path.isEmpty())
            loadPicture(false, path);
    });
    iform->addRow(m_bgZone);
    iform->addRow("Fit Mode", boundChoice("hero-fit", {"Cover (fill)", "Contain (fit)", "Stretch"}, m_settings.fit));
    iform->addRow("Darken", boundSlider("hero-darken", 0, 80, m_settings.darken, "%"));
    iform->addRow("Blur", boundSlider("hero-bg-blur", 0, 20, m_settings.blur, "px"));
    options->addWidget(image);
    // Starts on the page of the current background type, then follows the type combo, whose
    // indices match the page order.
    options->setCurrentIndex(int(m_settings.background));
    connect(type, &QComboBox::currentIndexChanged, options, &QStackedWidget::setCurrentIndex);
    v->addStretch(1);
    return page;
}

QWidget* HeroWizard::productStep()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    m_productZone = new QPushButton("Click or drop your product image");
    m_productZone->setObjectName("hero-product-drop");
    m_productZone->setMinimumHeight(80);
    // Same picking as the background zone, but the picture goes into the product slot.
    connect(m_productZone, &QPushButton::clicked, this, [this] {
        if (const QString path = m_pickImage ? m_pickImage() : QString(); !path.isEmpty())
            loadPicture(true, path);
    });
    form->addRow(m_productZone);
    form->addRow(new QLabel("PNG with transparency works best, or we'll remove the BG"));
    // Scale runs from 10% to 100%.
    form->addRow("Scale", boundSlider("hero-scale", 10, 100, m_settings.scale, "%"));
    form->addRow("Position", boundChoice("hero-position", {"Center", "Center Top", "Center Bottom", "Left Third", "Right Third"},
                                         m_settings.position));
    return page;
}

QWidget* HeroWizard::blendStep()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    // The slider ranges, such as Feather 0 to 10 px and reflection opacity 5 to 60%, are fixed
    // here, and each control writes straight into s.
    HeroSettings& s = m_settings;
    form->addRow(heading("Drop Shadow"));
    form->addRow(boundCheck("hero-shadow", "Enable", s.shadow));
    form->addRow("Blur", boundSlider("hero-shadow-blur", 0, 60, s.shadowBlur, "px"));
    form->addRow("Opacity", boundSlider("hero-shadow-opacity", 0, 100, s.shadowOpacity, "%"));
    form->addRow("Y Offset", boundSlider("hero-shadow-y", 0, 60, s.shadowY, "px"));
    form->addRow(heading("Edge Blending"));
    form->addRow("Feather", boundSlider("hero-feather", 0, 10, s.feather, "px"));
    form->addRow("Color Match", boundSlider("hero-color-match", 0, 40, s.colorMatch, "%"));
    form->addRow(heading("Reflection"));
    form->addRow(boundCheck("hero-reflection", "Enable", s.reflection));
    form->addRow("Opacity", boundSlider("hero-refl-opacity", 5, 60, s.reflectionOpacity, "%"));
    form->addRow("Height", boundSlider("hero-refl-height", 10, 80, s.reflectionHeight, "%"));
    return page;
}

void HeroWizard::showHeroWizard()
{
    // Checks the button with id 0 in the gradient preset group again, and changes nothing if there
    // is none. All other settings and loaded pictures are left as they were.
    if (QAbstractButton* first = m_presets->button(0))
        first->setChecked(true);
    _heroGoStep(1);
    // open() shows the dialog window-modal and returns at once, unlike exec().
    open();
}

void HeroWizard::_heroGoStep(int step)
{
    // Clamping keeps Back on step 1, and any out-of-range id, within the four steps. Example: at
    // step 3 the tabs read "✓ 1 Canvas", "✓ 2 Background", "3 Product" (checked) and "4 Blend".
    // Back is visible and Next says "Next →".
    m_step = std::clamp(step, 1, 4);
    m_pages->setCurrentIndex(m_step - 1);
    for (int i = 1; i <= 4; ++i) {
        QAbstractButton* tab = m_tabs->button(i);
        tab->setChecked(i == m_step);
        tab->setText((i < m_step ? QString::fromUtf8("\u2713 ") : QString()) + kStepTitles[i - 1]);
    }
    m_back->setVisible(m_step > 1);
    m_next->setText(m_step == 4 ? QString::fromUtf8("\u2726 Build Hero Shot") : QString::fromUtf8("Next \u2192"));
}

void HeroWizard::_heroNext()
{
    // On the last step Next builds instead of advancing.
    if (m_step == 4)
        _heroBuild();
    else
        _heroGoStep(m_step + 1);
}

void HeroWizard::_heroPrev()
{
    _heroGoStep(m_step - 1);
}

void HeroWizard::_heroBuild()
{
    // The dialog closes before the build runs. The tc:: qualifier picks the free function, since
    // an unqualified name would resolve to this member and call itself.
    accept();
    tc::_heroBuild(m_state, m_settings);
}

bool HeroWizard::loadPicture(bool product, const QString& path)
{
    // The decoder's own limits apply: a picture too large to hold is refused like a broken one.
    auto decoded = decodeImageFile(path);
    // A decoder failure and a null result are both refused. The settings and the zone label stay
    // as they were, and false tells the drop handler not to accept.
    if (!decoded || decoded->isNull())
        return false;
    (product ? m_settings.product : m_settings.backgroundImage) = *decoded;
    // Must follow the assignment, because showZone dereferences the slot just filled.
    showZone(product, QFileInfo(path).fileName());
    return true;
}

void HeroWizard::showZone(bool product, const QString& name)
{
    const Surface& picture = product ? *m_settings.product : *m_settings.backgroundImage;
    // Example: a product file shoe.png of 800×600 that heroHasTransparency flags reads "✓ shoe.png
    // 800×600 (has transparency) — click to change". Background labels never get the transparency
    // note.
    QString label = QString::fromUtf8("\u2713 ") + name + " " + QString::number(picture.width()) + QString::fromUtf8("\u00d7") +
                    QString::number(picture.height());
    if (product && heroHasTransparency(picture))
        label += " (has transparency)";
    label += QString::fromUtf8(" \u2014 click to change");
    (product ? m_productZone : m_bgZone)->setText(label);
}

void HeroWizard::dragEnterEvent(QDragEnterEvent* event)
{
    // Drags are accepted only on the background and product steps. Refusing them elsewhere means
    // no drop arrives.
    if (event->mimeData()->hasUrls() && (m_step == 2 || m_step == 3))
        event->acceptProposedAction();
}

void HeroWizard::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // Only the first URL is used, and it must be a local file. Step 3 loads the product and step 2
    // loads the background, whichever background type is chosen.
    if (!urls.isEmpty() && urls.front().isLocalFile() && loadPicture(m_step == 3, urls.front().toLocalFile()))
        event->acceptProposedAction();
}

} // namespace tc
