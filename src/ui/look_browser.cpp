/*
 * Browses the look library as a grid of thumbnail tiles, with search, All/Favourites/Imported tabs
 * and import of .cube files. open() first obtains a LookPreview and gives up without one; the
 * preview then receives the chosen look, the intensity and the before/after switch. Every change
 * of search text, tab, favourite or pick rebuilds the grid from scratch, recolouring a shared
 * small copy of the original image with each look. Apply asks the preview to apply and Cancel asks
 * it to cancel, both before the dialog closes.
 */
#include "ui/look_browser.h"

#include "core/editor_state.h"
#include "imaging/look_file.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

namespace tc {
namespace {

constexpr int kThumbW = 80, kThumbH = 50;

// One tile: the thumbnail, the name on one line, a star in the corner. A click on the star only
// toggles the favourite; anywhere else it picks the look.
class LookTile : public QWidget {
public:
    LookTile(const LookEntry& entry, QImage thumb, bool chosen, std::function<void()> picked, std::function<void()> starred)
        : m_entry(entry), m_thumb(std::move(thumb)), m_chosen(chosen), m_picked(std::move(picked)), m_starred(std::move(starred))
    {
        setObjectName("lut-tile");
        // 88x76: the 80x50 thumbnail with a 4-pixel margin, plus room for the name below.
        setFixedSize(kThumbW + 8, kThumbH + 26);
        // Escaped so a name is shown as plain text even if the tooltip renders rich text.
        setToolTip(entry.name.toHtmlEscaped());
        setCursor(Qt::PointingHandCursor);
    }

    // The top-right corner of the thumbnail; clicks count within 3 extra pixels on each side.
    static QRect starRect() { return QRect(kThumbW - 14, 6, 16, 16); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The chosen tile gets a 2-pixel rounded frame just outside the thumbnail.
        p.drawImage(QRect(4, 4, kThumbW, kThumbH), m_thumb);
        if (m_chosen) {
            p.setPen(QPen(palette().highlight().color(), 2));
            p.drawRoundedRect(QRectF(2, 2, kThumbW + 4, kThumbH + 4), 4, 4);
        }
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() * 0.85);
        p.setFont(f);
        p.setPen(palette().text().color());
        const QRect nameRect(0, kThumbH + 7, width(), 18);
        // The name is drawn at 85% of the font size and elided to the tile's width.
        p.drawText(nameRect, Qt::AlignHCenter | Qt::AlignVCenter, QFontMetrics(f).elidedText(m_entry.name, Qt::ElideRight, width() - 2));
        p.setPen(m_entry.favourite ? QColor("#f5c518") : QColor(255, 255, 255, 200));
        p.drawText(starRect(), Qt::AlignCenter, QString::fromUtf8(m_entry.favourite ? "\u2605" : "\u2606"));
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        // Run after the event: both rebuild the grid, which deletes this tile.
        auto action = starRect().adjusted(-3, -3, 3, 3).contains(e->position().toPoint()) ? m_starred : m_picked;
        // The std::function is copied into the queued lambda, so it stays valid after the tile
        // that held it is deleted.
        QMetaObject::invokeMethod(parentWidget(), [action] { action(); }, Qt::QueuedConnection);
    }

private:
    LookEntry m_entry;
    QImage m_thumb;
    bool m_chosen;
    std::function<void()> m_picked, m_starred;
};

} // namespace

LookBrowser* LookBrowser::open(EditorState& state, LookLibrary& library, LookTab& tab, ChooseFile choose, QWidget* parent)
{
    // Without a preview no dialog is made and the caller gets nullptr; the library is loaded only
    // after that.
    auto preview = LookPreview::open(state, library);
    if (!preview)
        return nullptr;
    library.load();
    auto* dialog = new LookBrowser(state, library, tab, std::move(choose), std::move(preview), parent);
    // QDialog::open returns at once; with WA_DeleteOnClose the dialog deletes itself when closed,
    // so the returned pointer is valid only until then.
    dialog->QDialog::open();
    return dialog;
}

LookBrowser::LookBrowser(EditorState& state, LookLibrary& library, LookTab& tab, ChooseFile choose,
                         std::unique_ptr<LookPreview> preview, QWidget* parent)
    : QDialog(parent), m_state(state), m_library(library), m_tab(tab), m_choose(std::move(choose)), m_preview(std::move(preview))
{
    setObjectName("lut-browser");
    setWindowTitle(QString::fromUtf8("LUTs \u2014 Cinematic Looks"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Scaled once to thumbnail size, ignoring aspect ratio; each tile recolours its own Surface
    // made from this image.
    m_thumbSource = m_preview->original().image().scaled(kThumbW, kThumbH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    auto* column = new QVBoxLayout(this);
    m_search = new QLineEdit;
    m_search->setObjectName("lut-search");
    m_search->setPlaceholderText(QString::fromUtf8("Search looks\u2026"));
    m_search->setClearButtonEnabled(true);
    column->addWidget(m_search);

    auto* tabs = new QHBoxLayout;
    m_tabs = new QButtonGroup(this);
    // Button ids are the LookTab values, so idClicked casts them straight back and setTab finds
    // the button again by the same number.
    const std::pair<const char*, LookTab> kTabs[] = {
        {"All", LookTab::All}, {"\u2605 Favs", LookTab::Favourites}, {"Imported", LookTab::Imported}};
    for (const auto& [label, which] : kTabs) {
        auto* b = new QPushButton(QString::fromUtf8(label));
        b->setCheckable(true);
        b->setChecked(which == m_tab);
        m_tabs->addButton(b, int(which));
        tabs->addWidget(b);
    }
    tabs->addStretch(1);
    auto* import = new QPushButton("+ Import .cube");
    import->setObjectName("lut-import");
    tabs->addWidget(import);
    column->addLayout(tabs);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    // Room for four tiles across (4 × 88 + 70 = 422) and three rows (3 × 76 + 30 = 258).
    scroll->setMinimumSize(4 * (kThumbW + 8) + 70, 3 * (kThumbH + 26) + 30);
    m_grid = new QWidget;
    m_grid->setObjectName("lut-grid");
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    scroll->setWidget(m_grid);
    column->addWidget(scroll, 1);

    auto* intensity = new QHBoxLayout;
    intensity->addWidget(new QLabel("Intensity"));
    m_intensity = new QSlider(Qt::Horizontal);
    m_intensity->setObjectName("lut-intensity");
    m_intensity->setRange(0, 100);
    m_intensity->setValue(100);
    intensity->addWidget(m_intensity, 1);
    m_intensityValue = new QLabel("100%");
    m_intensityValue->setMinimumWidth(40);
    intensity->addWidget(m_intensityValue);
    column->addLayout(intensity);
    m_before = new QCheckBox("Hold to view original (before/after)");
    m_before->setObjectName("lut-before");
    column->addWidget(m_before);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::Apply);
    column->addWidget(buttons);

    connect(m_search, &QLineEdit::textChanged, this, [this] { renderGrid(); });
    connect(m_tabs, &QButtonGroup::idClicked, this, [this](int id) { setTab(LookTab(id)); });
    connect(import, &QPushButton::clicked, this, [this] {
        // No chooser, or an empty path from it, imports nothing.
        if (const QString path = m_choose ? m_choose() : QString(); !path.isEmpty())
            importFile(path);
    });
    connect(m_intensity, &QSlider::valueChanged, this, [this](int v) {
        m_intensityValue->setText(QString::number(v) + "%");
        m_preview->setIntensity(v);
    });
    connect(m_before, &QCheckBox::toggled, this, [this](bool on) { m_preview->setBefore(on); });
    // The Apply role does not emit accepted(), so the button is wired to accept directly; Cancel
    // arrives through rejected.
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, &LookBrowser::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &LookBrowser::reject);
    renderGrid();
}

void LookBrowser::setTab(LookTab tab)
{
    m_tab = tab;
    if (auto* b = m_tabs->button(int(tab)))
        b->setChecked(true);
    renderGrid();
}

void LookBrowser::pick(const QString& id)
{
    m_preview->pick(id);
    renderGrid();
}

void LookBrowser::renderGrid()
{
    // Every tile is deleted, and a new set is built below.
    while (QLayoutItem* item = m_gridLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The library filters by the current tab and search text.
    const auto entries = m_library.entries(m_tab, m_search->text());
    if (entries.empty()) {
        auto* empty = new QLabel("Nothing here yet.");
        empty->setObjectName("lut-empty");
        m_gridLayout->addWidget(empty, 0, 0);
        return;
    }
    int i = 0;
    for (const LookEntry& e : entries) {
        Surface thumb = Surface::fromImage(m_thumbSource);
        // The "orig" entry and any look with no table keep the unchanged image; the others are
        // applied at full strength, whatever the intensity slider says.
        if (e.id != "orig")
            if (const auto table = m_library.table(e.id))
                applyLook(thumb, *table, 1.0f);
        const QString id = e.id;
        // A tile is marked chosen when its id matches the preview's selection; the id is captured
        // by value for both callbacks.
        auto* tile = new LookTile(e, thumb.image(), id == m_preview->selected(), [this, id] { pick(id); }, [this, id] {
            m_library.toggleFavourite(id);
            renderGrid();
        });
        // Four columns: the sixth entry (i = 5) goes to row 1, column 1.
        m_gridLayout->addWidget(tile, i / 4, i % 4);
        ++i;
    }
}

void LookBrowser::importFile(const QString& path)
{
    auto look = readLookFile(path);
    if (!look.ok()) {
        toast(m_state, "Failed: " + QString::fromStdString(look.error().message));
        return;
    }
    const QString name = lookNameOf(path);
    // addImported returns a failure message or nothing; the current time in milliseconds goes
    // along with the new look.
    if (const auto failure = m_library.addImported(name, std::move(*look), QDateTime::currentMSecsSinceEpoch()))
        toast(m_state, "Failed: " + *failure);
    else
        toast(m_state, "Imported: " + name);
    // The Imported tab is shown even when adding failed, which also rebuilds the grid.
    setTab(LookTab::Imported);
}

void LookBrowser::accept()
{
    // The preview applies before the dialog closes.
    m_preview->apply();
    QDialog::accept();
}

void LookBrowser::reject()
{
    // The preview is cancelled before the dialog closes.
    m_preview->cancel();
    QDialog::reject();
}

} // namespace tc
