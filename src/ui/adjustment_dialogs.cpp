/*
 * Builds the Curves, Levels and Gradient Map dialogs on top of PreviewDialog, together with the
 * widgets they draw. CurvesGraph paints and edits the points of a CurvesEditor that the Curves
 * dialog owns. Each edit sends the editor's curves for all channels to the live preview.
 * HistogramView draws a copy of luminance bins taken once, when Levels opens. The Gradient Map
 * dialog starts from default settings overlaid with values remembered in a function-local static.
 * It refreshes that store and repaints its gradient bar on every form change.
 */
#include "ui/adjustment_dialogs.h"

#include "ui/param_form.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tc {

// ---- Curves ----

CurvesGraph::CurvesGraph(CurvesEditor& editor, QWidget* parent) : QWidget(parent), m_editor(editor)
{
    setObjectName("curves-graph");
    // The fixed size gives one pixel per curve unit. Painting and hit-testing still scale by the
    // actual width and height.
    setFixedSize(256, 256);
}

CurvePoint CurvesGraph::at(const QMouseEvent* event) const
{
    // Converts the pointer position with the widget's current size, so presses land on the same
    // scale that paintEvent draws.
    return CurvesEditor::toCurve(event->position().x(), event->position().y(), width(), height());
}

void CurvesGraph::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width(), h = height();
    // Flips y so that output 255 sits at the top. With h = 256, curve y 0 maps to screen y 255 and
    // y 255 maps to 0.
    auto toScreen = [&](double x, double y) { return QPointF(x * w / 256, (255 - y) * h / 256); };
    p.fillRect(rect(), QColor(24, 24, 28));
    p.setPen(QPen(QColor(70, 70, 78), 1));
    // Draws grid lines at 64, 128 and 192 only; the g < 256 bound leaves the edges out.
    for (int g = 64; g < 256; g += 64) {
        p.drawLine(toScreen(g, 0), toScreen(g, 255));
        p.drawLine(toScreen(0, g), toScreen(255, g));
    }
    p.setPen(QPen(QColor(110, 110, 118), 1, Qt::DashLine));
    p.drawLine(toScreen(0, 0), toScreen(255, 255));

    // Indexed by the channel value, so this order must follow CurveChannel. The dialog's buttons
    // use ids 0 to 3 for RGB, R, G and B, matching white, red, green and blue here.
    static const QColor kColours[] = {QColor(235, 235, 235), QColor(240, 80, 80), QColor(80, 210, 90), QColor(90, 140, 250)};
    const QColor colour = kColours[int(m_editor.channel())];
    // The line samples the lookup table built from the points at all 256 inputs, so the drawn
    // curve is exactly the mapping that gets applied.
    const ByteTable curve = buildCurveLut(m_editor.points());
    QPainterPath path(toScreen(0, curve[0]));
    for (int i = 1; i < 256; ++i)
        path.lineTo(toScreen(i, curve[i]));
    p.setPen(QPen(colour, 2));
    p.drawPath(path);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(colour);
    for (const CurvePoint& pt : m_editor.points())
        p.drawEllipse(toScreen(pt.x, pt.y), 5, 5);
}

void CurvesGraph::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A press always repaints and emits edited, whether it grabbed an existing point or added one.
    m_editor.press(at(event));
    update();
    emit edited();
}

void CurvesGraph::mouseMoveEvent(QMouseEvent* event)
{
    // Moves only while the left button is held, and redraws only when the editor reports that a
    // point actually moved.
    if (!(event->buttons() & Qt::LeftButton) || !m_editor.move(at(event)))
        return;
    update();
    emit edited();
}

void CurvesGraph::mouseReleaseEvent(QMouseEvent*)
{
    // Release just ends the drag; it sends no signal and triggers no repaint.
    m_editor.release();
}

void CurvesGraph::mouseDoubleClickEvent(QMouseEvent* event)
{
    // removeAt returning false, such as on an end point or empty space, leaves the graph and the
    // preview untouched.
    if (event->button() != Qt::LeftButton || !m_editor.removeAt(at(event)))
        return;
    update();
    emit edited();
}

CurvesDialog::CurvesDialog(std::unique_ptr<LivePreview> preview, QWidget* parent)
    : PreviewDialog(std::move(preview), "modal-curves", parent)
{
    auto* channels = new QHBoxLayout;
    auto* group = new QButtonGroup(this);
    auto* graph = new CurvesGraph(m_editor);
    const char* labels[] = {"RGB", "R", "G", "B"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QPushButton(labels[i]);
        b->setObjectName("curves-" + QString::fromUtf8(kCurveChannelNames[size_t(i)].data()));
        b->setCheckable(true);
        b->setChecked(i == 0);
        b->setAutoDefault(false);
        group->addButton(b, i);
        channels->addWidget(b);
    }
    // A channel change only shows another curve: all four apply every time.
    connect(group, &QButtonGroup::idClicked, this, [this, graph](int i) {
        m_editor.setChannel(CurveChannel(i));
        graph->update();
    });
    // Each edit builds fresh FilterSettings with only the curves filled in, so every other filter
    // field stays at its default.
    connect(graph, &CurvesGraph::edited, this, [this] {
        FilterSettings s;
        s.curves = m_editor.curves();
        this->preview().preview(std::move(s));
    });
    body()->addLayout(channels);
    body()->addWidget(graph, 0, Qt::AlignHCenter);
}

// ---- Levels ----

HistogramView::HistogramView(const std::array<uint64_t, 256>& bins, QWidget* parent) : QWidget(parent), m_bins(bins)
{
    setObjectName("levels-histogram");
    setFixedSize(256, 80);
}

void HistogramView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(24, 24, 28));
    // Clamping the divisor to at least 1 keeps an all-zero histogram from dividing by zero.
    const uint64_t largest = std::max<uint64_t>(1, *std::max_element(m_bins.begin(), m_bins.end()));
    const double unit = height() / 80.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 200, 205));
    for (int i = 0; i < 256; ++i) {
        // The largest bin reaches 75 of 80 height units, leaving headroom. At height 80, a bin
        // half the largest draws a bar 37.5 px tall.
        const double bar = double(m_bins[i]) / double(largest) * 75 * unit;
        p.drawRect(QRectF(i * width() / 256.0, height() - bar, width() / 256.0, bar));
    }
}

LevelsDialog::LevelsDialog(std::unique_ptr<LivePreview> preview, QWidget* parent)
    : PreviewDialog(std::move(preview), "modal-levels", parent)
{
    // Dereferences the preview's filter, so Levels needs a preview that has one. The histogram
    // covers the original pixels in the preview region and is taken only here, at opening.
    const FilterInfo& info = *this->preview().filter();
    body()->addWidget(new HistogramView(luminanceHistogram(this->preview().original(), this->preview().region())), 0,
                      Qt::AlignHCenter);
    m_form = new ParamForm(info.params, defaultSettings(info).values);
    body()->addWidget(m_form);
    setMinimumWidth(380);
    previewOnChange(m_form);
}

// ---- Gradient Map ----

namespace {

// What the last use of the dialog left; nothing before the first.
Params& rememberedGradientMap()
{
    // The static lives for the whole run. It starts empty, so the first dialog shows plain
    // defaults.
    static Params values;
    return values;
}

class GradientBar : public QWidget {
public:
    explicit GradientBar(const ParamForm& form) : m_form(form)
    {
        setObjectName("gradmap-bar");
        setFixedHeight(22);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), 0);
        // Reads each colour parameter as a number, casts it to unsigned and builds a QColor from
        // hexColourText. The three colours become gradient stops at 0, 0.5 and 1.
        const auto colour = [this](const char* key) { return QColor(hexColourText(unsigned(param(m_form.values(), key)))); };
        g.setColorAt(0, colour("dark"));
        g.setColorAt(0.5, colour("mid"));
        g.setColorAt(1, colour("light"));
        p.fillRect(rect(), g);
    }

private:
    // Holds a reference to the form and reads its values on every paint.
    const ParamForm& m_form;
};

} // namespace

GradientMapDialog::GradientMapDialog(std::unique_ptr<LivePreview> preview, QWidget* parent)
    : PreviewDialog(std::move(preview), "modal-gradmap", parent)
{
    const FilterInfo& info = *this->preview().filter();
    // Remembered keys override the defaults one by one, and keys that were never stored keep their
    // default values.
    Params initial = defaultSettings(info).values;
    for (const auto& [key, value] : rememberedGradientMap())
        initial[key] = value;
    auto* line = new QLabel("Maps luminosity values to a color gradient.");
    line->setObjectName("gradmap-description");
    body()->addWidget(line);
    m_form = new ParamForm(info.params, initial);
    m_bar = new GradientBar(*m_form);
    body()->addWidget(m_bar);
    body()->addWidget(m_form);
    auto* presets = new QHBoxLayout;
    for (size_t i = 0; i < kGradientMapPresets.size(); ++i) {
        const GradientMapPreset& preset = kGradientMapPresets[i];
        // Doubling "&" makes the label show a literal ampersand instead of marking a keyboard
        // mnemonic.
        auto* b = new QPushButton(QString::fromUtf8(preset.label.data(), qsizetype(preset.label.size())).replace("&", "&&"));
        b->setObjectName("gradmap-preset-" + QString::number(i));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, &preset] { setPreset(preset); });
        presets->addWidget(b);
    }
    body()->addLayout(presets);
    setMinimumWidth(400);
    // Connected before previewOnChange, so Qt runs this slot first on each change. Only dark, mid,
    // light and opacity are stored; the other parameters start from defaults at the next opening.
    connect(m_form, &ParamForm::changed, this, [this] {
        m_bar->update();
        Params& kept = rememberedGradientMap();
        for (const char* key : {"dark", "mid", "light", "opacity"})
            kept[key] = param(m_form->values(), key);
    });
    previewOnChange(m_form);
}

void GradientMapDialog::setPreset(const GradientMapPreset& preset)
{
    m_form->setValue("dark", preset.dark);
    m_form->setValue("mid", preset.mid);
    m_form->setValue("light", preset.light);
}

} // namespace tc
