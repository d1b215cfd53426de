// The word cloud dialog's control sections and its two word-suggestion panels.
#include "ui/word_cloud_dialog.h"

#include "core/editor_state.h"
#include "generators/word_cloud_suggest.h"
#include "io/image_codec.h"
#include "net/word_service.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace tc {
namespace {

// A bold label that titles each section.
QLabel* heading(const QString& text)
{
    auto* l = new QLabel(text);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// Wrapped explanatory text drawn in the palette's placeholder colour.
QLabel* hint(const QString& text)
{
    auto* l = new QLabel(text);
    l->setWordWrap(true);
    l->setForegroundRole(QPalette::PlaceholderText);
    return l;
}

// A section of the controls column under its heading; `column` receives what follows.
QWidget* section(const QString& title, QVBoxLayout*& column)
{
    // column is an out-parameter: the caller adds its widgets to the layout made here, below the
    // heading; zero margins keep the sections aligned.
    auto* box = new QWidget;
    column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(heading(title));
    return box;
}

QGridLayout* buttonGrid()
{
    // The shape and palette grids share this tight 3px spacing.
    auto* grid = new QGridLayout;
    grid->setSpacing(3);
    return grid;
}

// A labelled slider with its value shown beside it.
QWidget* sliderRow(const QString& label, QSlider*& slider, int min, int max, int value, const QString& suffix,
                   const QString& name)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(label));
    // slider is an out-parameter, so the caller's member pointer is set here, before the row is
    // returned.
    slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(name);
    slider->setRange(min, max);
    slider->setValue(value);
    auto* shown = new QLabel(QString::number(value) + suffix);
    shown->setMinimumWidth(44);
    // The value label tracks valueChanged, e.g. value 3 with suffix "px" shows "3px"; the label is
    // the connection's context, so the update stops once it is destroyed.
    QObject::connect(slider, &QSlider::valueChanged, shown, [shown, suffix](int v) { shown->setText(QString::number(v) + suffix); });
    layout->addWidget(slider, 1);
    layout->addWidget(shown);
    return row;
}

void paintWell(QPushButton* well, const QString& colour)
{
    // The well shows its colour as a stylesheet background; the string is used as given, such as
    // "#ffffff" or a name from QColor::name().
    well->setStyleSheet(QStringLiteral("background: %1; border: 1px solid palette(mid); border-radius: 4px;").arg(colour));
}

// A colour well that asks for a colour on click and reports it.
QPushButton* colourWell(const QString& colour, const QString& name, std::function<void(const QString&)> changed)
{
    auto* well = new QPushButton;
    well->setObjectName(name);
    well->setFixedSize(28, 22);
    paintWell(well, colour);
    QObject::connect(well, &QPushButton::clicked, well, [well, changed] {
        // The chooser opens on the colour kept in the "colour" property, which is the last choice;
        // a cancelled chooser returns an invalid colour and nothing changes.
        const QColor chosen = QColorDialog::getColor(QColor(well->property("colour").toString()), well);
        if (!chosen.isValid())
            return;
        well->setProperty("colour", chosen.name());
        paintWell(well, chosen.name());
        changed(chosen.name());
    });
    // Setting the property at creation gives the first click its starting colour.
    well->setProperty("colour", colour);
    return well;
}

QIcon paletteIcon(const QList<QColor>& colours)
{
    QPixmap pm(40, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // n is at least 1, so an empty list draws nothing and never divides by zero. Each stripe is
    // 40/n px plus one pixel to cover gaps left by integer division; e.g. three colours start at
    // 0, 13 and 26, each 14 wide, and the last ends at 40.
    const int n = std::max<qsizetype>(1, colours.size());
    for (int i = 0; i < colours.size(); ++i)
        p.fillRect(QRect(i * 40 / n, 0, 40 / n + 1, 20), colours[i]);
    return QIcon(pm);
}

QListWidget* chipList(const QString& name)
{
    // Chips lay out as fixed icon-mode items that wrap left to right, at most 120px tall; the list
    // stays hidden until a fetch gives results.
    auto* chips = new QListWidget;
    chips->setObjectName(name);
    chips->setViewMode(QListView::IconMode);
    chips->setFlow(QListView::LeftToRight);
    chips->setWrapping(true);
    chips->setResizeMode(QListView::Adjust);
    chips->setMovement(QListView::Static);
    chips->setSpacing(3);
    chips->setMaximumHeight(120);
    chips->setStyleSheet("QListWidget { border: none; background: transparent; }"
                         "QListWidget::item { border: 1px solid palette(mid); border-radius: 9px; padding: 1px 8px; }");
    chips->hide();
    return chips;
}

// A click on a chip: the values of the chips it adds (all still offered for "Add all", the first
// row), which then grey out.
QVariantList takeChips(QListWidget* chips, QListWidgetItem* clicked)
{
    QVariantList taken;
    // A greyed chip has already been taken, so clicking it yields nothing.
    if (!(clicked->flags() & Qt::ItemIsEnabled))
        return taken;
    // Row 0 is the "Add all" item: clicking it takes every chip from row 1 on that is still
    // enabled, and any other click takes only the clicked chip.
    const bool all = clicked == chips->item(0);
    for (int i = 1; i < chips->count(); ++i) {
        QListWidgetItem* chip = chips->item(i);
        if ((all || chip == clicked) && (chip->flags() & Qt::ItemIsEnabled)) {
            taken << chip->data(Qt::UserRole);
            chip->setFlags(chip->flags() & ~Qt::ItemIsEnabled);
        }
    }
    // When no chip is left enabled, "Add all" greys as well. E.g. with [Add all, a, b], clicking a
    // returns [a]; Add all then returns [b] and greys itself, and later clicks return nothing.
    bool anyLeft = false;
    for (int i = 1; i < chips->count(); ++i)
        anyLeft = anyLeft || (chips->item(i)->flags() & Qt::ItemIsEnabled);
    if (!anyLeft)
        chips->item(0)->setFlags(chips->item(0)->flags() & ~Qt::ItemIsEnabled);
    return taken;
}

} // namespace

QWidget* WordCloudDialog::buildWordsSection()
{
    QVBoxLayout* column = nullptr;
    QWidget* box = section("Words", column);
    // Starts from the default word list; the counter is filled right after its connection, so it
    // is correct before any edit.
    m_words = new QPlainTextEdit(QString::fromUtf8(kWcDefaultWords));
    m_words->setObjectName("wc-words");
    m_words->setMinimumHeight(150);
    column->addWidget(m_words);
    auto* under = new QHBoxLayout;
    under->addWidget(hint("One word per line; add a comma and a weight to make it bigger (love,5)."), 1);
    m_wordCount = new QLabel;
    m_wordCount->setObjectName("wc-word-count");
    under->addWidget(m_wordCount);
    column->addLayout(under);
    connect(m_words, &QPlainTextEdit::textChanged, this, &WordCloudDialog::updateWordCounter);
    updateWordCounter();

    // The toggle only shows or hides the suggestion panel, which starts hidden.
    auto* toggle = new QPushButton(QStringLiteral("\u2728 Suggest related words \u25be"));
    toggle->setObjectName("wc-suggest-toggle");
    toggle->setAutoDefault(false);
    column->addWidget(toggle);
    m_suggestPanel = new QWidget;
    m_suggestPanel->setObjectName("wc-suggest-panel");
    auto* panel = new QVBoxLayout(m_suggestPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    auto* ask = new QHBoxLayout;
    m_theme = new QLineEdit;
    m_theme->setObjectName("wc-suggest-theme");
    m_theme->setPlaceholderText("Theme word (or empty)");
    m_suggestGo = new QPushButton("Go");
    m_suggestGo->setObjectName("wc-suggest-go");
    m_suggestGo->setAutoDefault(false);
    ask->addWidget(m_theme, 1);
    ask->addWidget(m_suggestGo);
    panel->addLayout(ask);
    // Starts empty and hidden; it shows only when a request has something to report.
    m_suggestMessage = hint({});
    m_suggestMessage->setObjectName("wc-suggest-message");
    m_suggestMessage->hide();
    panel->addWidget(m_suggestMessage);
    m_suggestChips = chipList("wc-suggest-chips");
    panel->addWidget(m_suggestChips);
    m_suggestPanel->hide();
    column->addWidget(m_suggestPanel);
    connect(toggle, &QPushButton::clicked, this, [this] { m_suggestPanel->setVisible(!m_suggestPanel->isVisible()); });
    // Go and Enter in the theme field both call suggestIntoList, which ignores calls while Go is
    // disabled for a running fetch.
    connect(m_suggestGo, &QPushButton::clicked, this, &WordCloudDialog::suggestIntoList);
    connect(m_theme, &QLineEdit::returnPressed, this, &WordCloudDialog::suggestIntoList);
    connect(m_suggestChips, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // List chips carry plain word strings. wcAppendToList adds them to the current text, and
        // setPlainText then refreshes the counter through textChanged.
        const QVariantList words = takeChips(m_suggestChips, item);
        QStringList texts;
        for (const QVariant& w : words)
            texts << w.toString();
        if (!texts.isEmpty())
            m_words->setPlainText(wcAppendToList(m_words->toPlainText(), texts));
    });
    return box;
}

QWidget* WordCloudDialog::buildTierSection()
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    // Unlike the other sections, a checkable arrow button heads this one, and the tier body starts
    // hidden.
    auto* toggle = new QToolButton;
    toggle->setObjectName("wc-tiers-toggle");
    toggle->setText("Advanced: Size Tiers");
    toggle->setCheckable(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(Qt::RightArrow);
    toggle->setAutoRaise(true);
    column->addWidget(toggle);
    auto* body = new QWidget;
    body->setObjectName("wc-tiers");
    auto* inner = new QVBoxLayout(body);
    inner->setContentsMargins(8, 0, 0, 0);
    // The banner shows whenever any tier has text, as decided by updateTiers.
    m_tierBanner = new QLabel(QStringLiteral("\u26a1 Tier mode active \u2014 main list ignored. Clear all tiers to switch back."));
    m_tierBanner->setObjectName("wc-tier-banner");
    m_tierBanner->setWordWrap(true);
    m_tierBanner->hide();
    inner->addWidget(m_tierBanner);
    // Each tier gets a block: its label and word count, a clear button, a small word box, and a
    // size slider that uses the tier's min, max and default in pixels.
    for (int i = 0; i < kWcTierCount; ++i) {
        const WcTierInfo& tier = kWcTiers[size_t(i)];
        auto* head = new QHBoxLayout;
        head->addWidget(new QLabel(QString::fromUtf8(tier.label)));
        m_tierCounts[size_t(i)] = new QLabel("0");
        m_tierCounts[size_t(i)]->setObjectName(QStringLiteral("wc-tier-count-%1").arg(i));
        head->addWidget(m_tierCounts[size_t(i)]);
        head->addStretch(1);
        auto* clear = new QToolButton;
        clear->setObjectName(QStringLiteral("wc-tier-clear-%1").arg(i));
        clear->setText(QStringLiteral("\u2715"));
        clear->setAutoRaise(true);
        head->addWidget(clear);
        inner->addLayout(head);
        auto* words = new QPlainTextEdit;
        words->setObjectName(QStringLiteral("wc-tier-%1").arg(i));
        words->setFixedHeight(48);
        m_tiers[size_t(i)] = words;
        inner->addWidget(words);
        inner->addWidget(sliderRow("Size", m_tierSizes[size_t(i)], tier.min, tier.max, tier.def, "px",
                                   QStringLiteral("wc-tier-size-%1").arg(i)));
        connect(words, &QPlainTextEdit::textChanged, this, &WordCloudDialog::updateTiers);
        // Clearing empties the box, which emits textChanged and so refreshes the count and the
        // banner through updateTiers.
        connect(clear, &QToolButton::clicked, words, &QPlainTextEdit::clear);
    }
    inner->addWidget(heading(QStringLiteral("\u2728 Suggest into tiers")));
    auto* options = new QHBoxLayout;
    m_tierTarget = new QComboBox;
    m_tierTarget->setObjectName("wc-tier-target");
    // Item data is kWcSpread for spreading or the tier index for a single tier; suggestIntoTiers
    // and showTierChips branch on that value.
    m_tierTarget->addItem("Spread across tiers", kWcSpread);
    for (int i = 0; i < kWcTierCount; ++i)
        m_tierTarget->addItem(QString::fromUtf8(kWcTiers[size_t(i)].label) + " only", i);
    m_tierCount = new QComboBox;
    m_tierCount->setObjectName("wc-tier-suggest-count");
    for (int n : {10, 20, 30, 50})
        m_tierCount->addItem(QString::number(n), n);
    // Index 2 selects 30 suggestions by default.
    m_tierCount->setCurrentIndex(2);
    options->addWidget(m_tierTarget, 1);
    options->addWidget(m_tierCount);
    inner->addLayout(options);
    auto* ask = new QHBoxLayout;
    m_tierTheme = new QLineEdit;
    m_tierTheme->setObjectName("wc-tier-theme");
    m_tierTheme->setPlaceholderText("Theme word (optional)");
    m_tierGo = new QPushButton("Go");
    m_tierGo->setObjectName("wc-tier-go");
    m_tierGo->setAutoDefault(false);
    ask->addWidget(m_tierTheme, 1);
    ask->addWidget(m_tierGo);
    inner->addLayout(ask);
    // spreadHint starts visible, matching the spread item that comes first in the target combo,
    // and later shows only while spread is selected.
    auto* spreadHint = hint(QString::fromUtf8(kWcSpreadHint));
    inner->addWidget(spreadHint);
    m_tierMessage = hint({});
    m_tierMessage->setObjectName("wc-tier-message");
    m_tierMessage->hide();
    inner->addWidget(m_tierMessage);
    m_tierChips = chipList("wc-tier-chips");
    inner->addWidget(m_tierChips);
    body->hide();
    column->addWidget(body);
    connect(toggle, &QToolButton::toggled, this, [toggle, body](bool open) {
        body->setVisible(open);
        toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
    connect(m_tierTarget, &QComboBox::currentIndexChanged, spreadHint,
            [this, spreadHint] { spreadHint->setVisible(m_tierTarget->currentData().toInt() == kWcSpread); });
    connect(m_tierGo, &QPushButton::clicked, this, &WordCloudDialog::suggestIntoTiers);
    connect(m_tierTheme, &QLineEdit::returnPressed, this, &WordCloudDialog::suggestIntoTiers);
    connect(m_tierChips, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // Tier chips carry [tier, word] lists. The tier index is clamped to 0..kWcTierCount−1
        // before indexing, and the word is appended through wcAppendToTier.
        for (const QVariant& entry : takeChips(m_tierChips, item)) {
            const QVariantList pair = entry.toList();
            QPlainTextEdit* tier = m_tiers[size_t(std::clamp(pair.value(0).toInt(), 0, kWcTierCount - 1))];
            tier->setPlainText(wcAppendToTier(tier->toPlainText(), {pair.value(1).toString()}));
        }
    });
    return box;
}

QWidget* WordCloudDialog::buildShapeSection()
{
    QVBoxLayout* column = nullptr;
    QWidget* box = section("Shape", column);
    QGridLayout* grid = buttonGrid();
    // The buttons join a button group owned by the dialog; the one checked at start is the one
    // matching m_shape.
    m_shapes = new QButtonGroup(this);
    int i = 0;
    for (const WcShapeInfo& shape : wcShapes()) {
        auto* b = new QToolButton;
        b->setObjectName(QStringLiteral("wc-shape-%1").arg(QLatin1String(shape.key)));
        b->setText(QString::fromUtf8(shape.glyph));
        b->setToolTip(QString::fromLatin1(shape.key));
        b->setCheckable(true);
        b->setFixedSize(42, 34);
        b->setChecked(m_shape == QLatin1String(shape.key));
        m_shapes->addButton(b);
        // Eight shape buttons per grid row.
        grid->addWidget(b, i / 8, i % 8);
        const QString key = QString::fromLatin1(shape.key);
        // The shape becomes "custom" before the chooser opens, so a cancelled or failed choice
        // keeps that shape along with whatever custom image was loaded before.
        connect(b, &QToolButton::clicked, this, [this, key] {
            m_shape = key;
            if (key == QLatin1String("custom"))
                chooseCustomImage();
            updateShapeControls();
        });
        ++i;
    }
    column->addLayout(grid);
    // Holds the text for the "text" shape, at most 20 characters; updateShapeControls shows it
    // only while that shape is chosen.
    m_shapeText = new QLineEdit("LOVE");
    m_shapeText->setObjectName("wc-shape-text");
    m_shapeText->setMaxLength(20);
    column->addWidget(m_shapeText);
    // Shown only for the custom shape; snapshot reads it as invertImage.
    m_invert = new QCheckBox("Invert image (light silhouette mode)");
    m_invert->setObjectName("wc-invert");
    column->addWidget(m_invert);
    updateShapeControls();
    return box;
}

void WordCloudDialog::updateShapeControls()
{
    m_shapeText->setVisible(m_shape == QLatin1String("text"));
    m_invert->setVisible(m_shape == QLatin1String("custom"));
}

void WordCloudDialog::chooseCustomImage()
{
    // Without an openImage service, or when the user cancels, nothing changes.
    const QString path = m_services.openImage ? m_services.openImage() : QString();
    if (path.isEmpty())
        return;
    // Decoded with the program's limits, like every picture it opens.
    const auto image = decodeImageFile(path);
    // A decode failure appears as a toast and leaves the previous custom image in place.
    if (!image) {
        toast(m_state, QString::fromStdString(image.error().message));
        return;
    }
    // copy() gives the member its own pixel data, apart from the decoded result that goes out of
    // scope here.
    m_customImage = image->image().copy();
    // The custom shape button then shows a thumbnail of the picture, scaled to fit 32×26, in place
    // of its glyph.
    if (auto* b = findChild<QToolButton*>("wc-shape-custom")) {
        b->setIcon(QIcon(QPixmap::fromImage(m_customImage.scaled(32, 26, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
        b->setText({});
        b->setIconSize(QSize(32, 26));
    }
}

QWidget* WordCloudDialog::buildPaletteSection()
{
    QVBoxLayout* column = nullptr;
    QWidget* box = section("Color Palette", column);
    QGridLayout* grid = buttonGrid();
    m_palettes = new QButtonGroup(this);
    int i = 0;
    for (const WcPaletteInfo& palette : wcPalettes()) {
        auto* b = new QToolButton;
        const QString key = QString::fromLatin1(palette.key);
        b->setObjectName("wc-palette-" + key);
        b->setCheckable(true);
        b->setChecked(m_palette == key);
        b->setToolTip(key);
        // A throwaway style holding only the palette key is enough for wcPaletteColours to give
        // the swatch colours for the icon.
        WcStyle st;
        st.palette = key;
        b->setIcon(paletteIcon(wcPaletteColours(st)));
        b->setIconSize(QSize(40, 20));
        // Palettes with a label show it under the swatch; the others rely on the tooltip.
        if (palette.label) {
            b->setText(QString::fromLatin1(palette.label));
            b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        }
        b->setMinimumSize(56, 30);
        m_palettes->addButton(b);
        // Six palette buttons per grid row.
        grid->addWidget(b, i / 6, i % 6);
        // Choosing a palette only draws the stored layout again; no new generation runs.
        connect(b, &QToolButton::clicked, this, [this, key] {
            m_palette = key;
            updatePaletteControls();
            _wcRender();
        });
        ++i;
    }
    column->addLayout(grid);
    m_customWells = new QWidget;
    auto* wells = new QHBoxLayout(m_customWells);
    wells->setContentsMargins(0, 0, 0, 0);
    // Adds one well per custom colour; each callback stores into its own index w and then redraws.
    for (size_t w = 0; w < m_customColours.size(); ++w)
        wells->addWidget(colourWell(m_customColours[w], QStringLiteral("wc-custom-colour-%1").arg(w), [this, w](const QString& c) {
            m_customColours[w] = c;
            _wcRender();
        }));
    wells->addStretch(1);
    column->addWidget(m_customWells);
    updatePaletteControls();
    return box;
}

void WordCloudDialog::updatePaletteControls()
{
    m_customWells->setVisible(m_palette == QLatin1String("custom"));
}

QWidget* WordCloudDialog::buildOptionsSection()
{
    auto* box = new QWidget;
    auto* form = new QFormLayout(box);
    form->setContentsMargins(0, 0, 0, 0);
    m_font = new QComboBox;
    m_font->setObjectName("wc-font");
    // Each font item keeps its font list as data; snapshot and style read it, and fontChanged
    // loads it before redrawing.
    for (const WcFontChoice& f : wcFonts())
        m_font->addItem(QString::fromLatin1(f.label), QString::fromLatin1(f.fontList));
    form->addRow("Font", m_font);
    connect(m_font, &QComboBox::currentIndexChanged, this, &WordCloudDialog::fontChanged);

    // Density, spacing, centring, repeat and curve are read only by snapshot, so they take effect
    // at the next Generate; outline, thickness and transparency below redraw at once.
    form->addRow(sliderRow("Density", m_density, 30, 250, 100, {}, "wc-density"));
    form->addRow(hint("Total word count target."));
    form->addRow(sliderRow("Word spacing", m_spacing, 0, 12, 3, "px", "wc-spacing"));
    form->addRow(hint("Gap around each word. 0 = tight, higher = airy."));
    m_center = new QCheckBox("Center biggest word");
    m_center->setObjectName("wc-center");
    m_center->setChecked(true);
    form->addRow(m_center);
    m_repeat = new QCheckBox("Repeat words to fill space");
    m_repeat->setObjectName("wc-repeat");
    m_repeat->setChecked(true);
    form->addRow(m_repeat);

    m_curve = new QComboBox;
    m_curve->setObjectName("wc-curve");
    // snapshot casts the index to WcCurveMode, so this order must stay; index 0 is Off and hides
    // the amount row.
    m_curve->addItems({"Off (all straight)", "Edge only (curves hug shape)", "Curves anywhere",
                       QStringLiteral("\U0001F300 Chaos (random rotations)")});
    form->addRow("Curve / Rotation", m_curve);
    m_curveAmountRow = sliderRow("Effect amount", m_curveAmount, 5, 80, 30, "%", "wc-curve-amount");
    form->addRow(m_curveAmountRow);
    m_curveAmountRow->hide();
    connect(m_curve, &QComboBox::currentIndexChanged, this, [this](int i) { m_curveAmountRow->setVisible(i != 0); });

    auto* outlineRow = new QHBoxLayout;
    m_outline = new QComboBox;
    m_outline->setObjectName("wc-outline");
    // The order follows WcOutline: index 0 hides the thickness row, and index 3 also shows the
    // colour well.
    m_outline->addItems({"Off", "White outline", "Black outline", "Custom color"});
    m_outlineWell = colourWell(m_outlineColour, "wc-outline-colour", [this](const QString& c) {
        m_outlineColour = c;
        _wcRender();
    });
    m_outlineWell->hide();
    outlineRow->addWidget(m_outline, 1);
    outlineRow->addWidget(m_outlineWell);
    form->addRow("Text Outline", outlineRow);
    m_outlineRow = sliderRow("Thickness", m_thickness, 1, 8, 2, "px", "wc-thickness");
    m_outlineRow->hide();
    form->addRow(m_outlineRow);
    connect(m_outline, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_outlineRow->setVisible(i != 0);
        m_outlineWell->setVisible(i == 3);
        _wcRender();
    });
    connect(m_thickness, &QSlider::valueChanged, this, [this] { _wcRender(); });

    m_transparent = new QCheckBox("Transparent background");
    m_transparent->setObjectName("wc-transparent");
    m_transparent->setChecked(true);
    form->addRow(m_transparent);
    connect(m_transparent, &QCheckBox::toggled, this, [this] { _wcRender(); });

    m_canvasSize = new QComboBox;
    m_canvasSize->setObjectName("wc-canvas-size");
    for (const WcCanvasChoice& c : wcCanvasSizes())
        m_canvasSize->addItem(QString::fromUtf8(c.label), QString::fromLatin1(c.key));
    // Index 1 is the default canvas; a change is read at the next generation, or by _wcRender
    // while the layout has no canvas.
    m_canvasSize->setCurrentIndex(1);
    form->addRow("Canvas Size", m_canvasSize);
    return box;
}

void WordCloudDialog::updateWordCounter()
{
    // wcWordCount returns the whole label text.
    m_wordCount->setText(wcWordCount(m_words->toPlainText()));
}

void WordCloudDialog::updateTiers()
{
    // Counts come from wcTierWords; tier mode is on as soon as any tier holds non-whitespace text,
    // and that shows the banner.
    bool tierMode = false;
    for (int i = 0; i < kWcTierCount; ++i) {
        const QString text = m_tiers[size_t(i)]->toPlainText();
        m_tierCounts[size_t(i)]->setText(QString::number(wcTierWords(text).size()));
        tierMode = tierMode || !text.trimmed().isEmpty();
    }
    m_tierBanner->setVisible(tierMode);
}

void WordCloudDialog::setBusy(QPushButton* go, bool busy)
{
    go->setEnabled(!busy);
    // While busy, the button is disabled and shows an ellipsis; the suggest functions check that
    // disabled state to drop repeated requests.
    go->setText(busy ? QStringLiteral("\u2026") : QStringLiteral("Go"));
}

void WordCloudDialog::suggestIntoList()
{
    if (!m_suggestGo->isEnabled())
        return;
    // Seeds are drawn from the theme and the current words using m_rng; an empty result means
    // nothing to ask for.
    const QStringList seeds = _wcListSeeds(m_theme->text(), m_words->toPlainText(), m_rng);
    // Old chips are removed before the new request, so a stale chip list never sits beside a new
    // message.
    m_suggestChips->clear();
    m_suggestChips->hide();
    // With no seed, the message shows and suggestionsShown fires without any network call.
    if (seeds.isEmpty()) {
        m_suggestMessage->setText(QString::fromUtf8(kWcNoSuggestions));
        m_suggestMessage->show();
        emit suggestionsShown();
        return;
    }
    setBusy(m_suggestGo, true);
    // The callback re-enables Go first; a failed fetch shows the service's network message, and a
    // successful one builds chips. suggestionsShown fires in either case.
    m_services.words->fetchRelated(seeds, this, [this](const Result<QStringList>& result) {
        setBusy(m_suggestGo, false);
        if (!result) {
            m_suggestMessage->setText(QString::fromUtf8(WordService::kNetworkError));
            m_suggestMessage->show();
        } else {
            showListChips(*result);
        }
        emit suggestionsShown();
    });
}

void WordCloudDialog::showListChips(const QStringList& fetched)
{
    // Fetched words already in the list are dropped, and the rest are capped at
    // kWcListSuggestions.
    const QStringList fresh = _wcNewSuggestions(fetched, wcListWords(m_words->toPlainText()), kWcListSuggestions);
    if (fresh.isEmpty()) {
        m_suggestMessage->setText(_wcNothingLeftMessage(fetched));
        m_suggestMessage->show();
        return;
    }
    m_suggestMessage->hide();
    // Row 0, "+ Add all N", has no UserRole data, and takeChips never reads it; each word chip
    // carries its word as data.
    new QListWidgetItem("+ Add all " + QString::number(fresh.size()), m_suggestChips);
    for (const QString& w : fresh)
        (new QListWidgetItem(w, m_suggestChips))->setData(Qt::UserRole, w);
    m_suggestChips->show();
}

void WordCloudDialog::suggestIntoTiers()
{
    if (!m_tierGo->isEnabled())
        return;
    // Target and count are read now and captured by the callback, so changing either combo during
    // the fetch does not alter these chips.
    const int target = m_tierTarget->currentData().toInt();
    const int count = m_tierCount->currentData().toInt();
    std::array<QString, kWcTierCount> tiers;
    for (int i = 0; i < kWcTierCount; ++i)
        tiers[size_t(i)] = m_tiers[size_t(i)]->toPlainText();
    const QStringList seeds = _wcTierSeeds(m_tierTheme->text(), target, tiers, m_words->toPlainText(), m_rng);
    m_tierChips->clear();
    m_tierChips->hide();
    if (seeds.isEmpty()) {
        m_tierMessage->setText(QString::fromUtf8(kWcNoSeed));
        m_tierMessage->show();
        emit suggestionsShown();
        return;
    }
    setBusy(m_tierGo, true);
    m_services.words->fetchRelated(seeds, this, [this, target, count](const Result<QStringList>& result) {
        setBusy(m_tierGo, false);
        if (!result) {
            m_tierMessage->setText(QString::fromUtf8(WordService::kNetworkError));
            m_tierMessage->show();
        } else {
            showTierChips(*result, target, count);
        }
        emit suggestionsShown();
    });
}

void WordCloudDialog::showTierChips(const QStringList& fetched, int target, int count)
{
    // Only words in the targeted tiers count as present: all tiers when spreading, otherwise just
    // the chosen tier, so a word held in another tier can be offered again.
    QStringList present;
    for (int i = 0; i < kWcTierCount; ++i)
        if (target == kWcSpread || target == i)
            present << wcTierWords(m_tiers[size_t(i)]->toPlainText());
    const QStringList fresh = _wcNewSuggestions(fetched, present, count);
    if (fresh.isEmpty()) {
        m_tierMessage->setText(_wcNothingLeftMessage(fetched));
        m_tierMessage->show();
        return;
    }
    m_tierMessage->hide();
    // Each chip carries its (tier, word) pair.
    QList<QPair<int, QString>> chips;
    if (target == kWcSpread) {
        // In spread mode _wcDistributeAcrossTiers deals the fresh words into tiers, and chips are
        // listed tier by tier.
        const auto dealt = _wcDistributeAcrossTiers(fresh);
        for (int i = 0; i < kWcTierCount; ++i)
            for (const QString& w : dealt[size_t(i)])
                chips.append({i, w});
    } else {
        for (const QString& w : fresh)
            chips.append({target, w});
    }
    new QListWidgetItem("+ Add all " + QString::number(chips.size()), m_tierChips);
    for (const auto& [tier, word] : chips) {
        // Spread chips are prefixed with their tier's glyph; in both modes the data is the [tier,
        // word] pair.
        const QString text = target == kWcSpread ? QString::fromUtf8(kWcTiers[size_t(tier)].glyph) + ' ' + word : word;
        (new QListWidgetItem(text, m_tierChips))->setData(Qt::UserRole, QVariantList{tier, word});
    }
    m_tierChips->show();
}

} // namespace tc
