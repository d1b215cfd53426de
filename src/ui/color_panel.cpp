/*
 * Builds the colour panel that edits the editor's foreground colour. The saturation-brightness box
 * and the hue strip paint from the HSB fields of m_state and write an Hsb through setFgColor,
 * while the hex field and the R G B sliders write a hex string. refresh is the way back from
 * m_state to every control; it raises m_updating so the slider signals it sets off do not write
 * the colour again. The hex field commits only on editingFinished, and only after the user typed
 * in it.
 */
#include "ui/color_panel.h"

#include "core/color.h"
#include "core/editor_state.h"
#include "ui/number_box.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tc {

// The box maps x to saturation, 0 at the left to 1 at the right, and y to brightness, 1 at the top
// down to 0 at the bottom.
class ColorPanel::SatBrightBox : public QWidget {
public:
    SatBrightBox(ColorPanel& panel) : m_panel(panel)
    {
        setObjectName("color-sb-box");
        // Tall where there is room, short enough for the smallest window.
        setMinimumSize(120, 44);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setCursor(Qt::CrossCursor);
    }

    QSize sizeHint() const override { return QSize(200, 120); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // White on the left fades to the pure hue on the right, then a clear-to-black overlay
        // darkens downwards, so a point (x, y) shows roughly hue, x/width, 1 - y/height.
        const Rgb8 pure = hsbToRgb(m_panel.m_state.hue, 1, 1);
        QLinearGradient horizontal(0, 0, width(), 0);
        horizontal.setColorAt(0, Qt::white);
        horizontal.setColorAt(1, QColor(pure.r, pure.g, pure.b));
        p.fillRect(rect(), horizontal);
        QLinearGradient vertical(0, 0, 0, height());
        vertical.setColorAt(0, QColor(0, 0, 0, 0));
        vertical.setColorAt(1, Qt::black);
        p.fillRect(rect(), vertical);
        // The marker sits at sat times width and (1 - bright) times height: sat 0.5 and bright
        // 0.25 on a 200 by 120 box gives (100, 90).
        const QPointF c(m_panel.m_state.sat * width(), (1 - m_panel.m_state.bright) * height());
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 2));
        p.drawEllipse(c, 5, 5);
    }
    void mousePressEvent(QMouseEvent* e) override { pick(e->position()); }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (e->buttons() & Qt::LeftButton)
            pick(e->position());
    }

private:
    void pick(QPointF pos)
    {
        const EditorState& s = m_panel.m_state;
        // Keeps the stored hue and takes only saturation and brightness from the point, so
        // dragging into the greys does not lose the hue.
        setFgColor(m_panel.m_state, Hsb{s.hue, pos.x() / width(), 1 - pos.y() / height()});
    }
    ColorPanel& m_panel;
};

class ColorPanel::HueStrip : public QWidget {
public:
    HueStrip(ColorPanel& panel) : m_panel(panel)
    {
        setObjectName("color-hue-strip");
        setFixedHeight(14);
        setCursor(Qt::CrossCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), 0);
        // Seven stops at 0, 1/6 … 1. Hue 0 and hue 1 both give red, so the strip runs from red
        // round to red.
        for (int i = 0; i <= 6; ++i) {
            const Rgb8 c = hsbToRgb(i / 6.0, 1, 1);
            g.setColorAt(i / 6.0, QColor(c.r, c.g, c.b));
        }
        p.fillRect(rect(), g);
        const double x = m_panel.m_state.hue * width();
        p.setPen(QPen(Qt::white, 2));
        // A 4 px frame centred on hue times width marks the current hue.
        p.drawRect(QRectF(x - 2, 0, 4, height() - 1));
    }
    void mousePressEvent(QMouseEvent* e) override { pick(e->position()); }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (e->buttons() & Qt::LeftButton)
            pick(e->position());
    }

private:
    void pick(QPointF pos)
    {
        const EditorState& s = m_panel.m_state;
        // Takes the hue from x and keeps the stored saturation and brightness.
        setFgColor(m_panel.m_state, Hsb{pos.x() / width(), s.sat, s.bright});
    }
    ColorPanel& m_panel;
};

ColorPanel::ColorPanel(EditorState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName("panel-color");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    m_box = new SatBrightBox(*this);
    m_hue = new HueStrip(*this);
    layout->addWidget(m_box, 1);
    layout->addWidget(m_hue);

    auto* hexRow = new QHBoxLayout;
    m_swatch = new QToolButton;
    m_swatch->setObjectName("color-swatch");
    m_swatch->setFixedSize(24, 24);
    m_swatch->setFocusPolicy(Qt::NoFocus);
    // The swatch does not pick a colour itself; it asks the owner for a chooser, with true meaning
    // the foreground colour.
    connect(m_swatch, &QToolButton::clicked, this, [this] { emit pickColorRequested(true); });
    m_hex = new QLineEdit;
    m_hex->setObjectName("color-hex");
    // Six digits, with the "#" a copied colour usually carries.
    m_hex->setMaxLength(7);
    // Partial input of 0 to 6 digits is allowed so the user can type freely; commitHex decides
    // whether the result is a whole colour.
    m_hex->setValidator(new QRegularExpressionValidator(QRegularExpression("#?[0-9a-fA-F]{0,6}"), m_hex));
    connect(m_hex, &QLineEdit::textEdited, this, [this] { m_hexTyped = true; });
    connect(m_hex, &QLineEdit::editingFinished, this, &ColorPanel::commitHex);
    hexRow->addWidget(m_swatch);
    hexRow->addWidget(new QLabel("#"));
    hexRow->addWidget(m_hex);
    layout->addLayout(hexRow);

    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(2);
    const char* names[3] = {"R", "G", "B"};
    for (int i = 0; i < 3; ++i) {
        m_rgb[i] = new QSlider(Qt::Horizontal);
        m_rgb[i]->setObjectName(QString("color-%1").arg(QChar(names[i][0]).toLower()));
        m_rgb[i]->setRange(0, 255);
        m_rgbNum[i] = new NumberBox;
        m_rgbNum[i]->setObjectName(m_rgb[i]->objectName() + "-num");
        m_rgbNum[i]->setRange(0, 255);
        grid->addWidget(new QLabel(names[i]), i, 0);
        grid->addWidget(m_rgb[i], i, 1);
        grid->addWidget(m_rgbNum[i], i, 2);
        // A slider writes the colour from all three slider values. During refresh it is skipped,
        // so syncing the controls does not write a rounded colour back into the state.
        connect(m_rgb[i], &QSlider::valueChanged, this, [this, i](int v) {
            if (m_updating)
                return;
            m_rgbNum[i]->setValue(v);
            setFgColor(m_state, rgbToHex(m_rgb[0]->value(), m_rgb[1]->value(), m_rgb[2]->value()));
        });
        // The number box only moves its slider, and the slider's handler then commits. refresh
        // sets both itself, so this is skipped while it runs.
        connect(m_rgbNum[i], &QSpinBox::valueChanged, this, [this, i](int v) {
            if (!m_updating)
                m_rgb[i]->setValue(v);
        });
    }
    layout->addLayout(grid);

    // The CMYK readout stays empty until colour management can convert honestly.
    auto* cmyk = new QHBoxLayout;
    const char* cmykNames[4] = {"C", "M", "Y", "K"};
    for (int i = 0; i < 4; ++i) {
        m_cmyk[i] = new QLineEdit;
        m_cmyk[i]->setObjectName(QString("cmyk-%1").arg(QChar(cmykNames[i][0]).toLower()));
        m_cmyk[i]->setReadOnly(true);
        m_cmyk[i]->setFixedWidth(36);
        cmyk->addWidget(new QLabel(cmykNames[i]));
        cmyk->addWidget(m_cmyk[i]);
    }
    layout->addLayout(cmyk);
    // Fills every control from the current state before the panel is first shown.
    refresh();
}

void ColorPanel::commitHex()
{
    // Leaving the field without typing in it must not put back the colour it showed earlier.
    if (!m_hexTyped)
        return;
    m_hexTyped = false;
    QString t = m_hex->text().trimmed();
    if (t.startsWith('#'))
        t.remove(0, 1);
    // Three-digit shorthand is doubled per digit: "f80" becomes "ff8800".
    if (t.size() == 3) {
        QString doubled;
        for (QChar ch : t)
            doubled += QString(2, ch);
        t = doubled;
    }
    // Anything that is not six hex digits after this, for example four or five digits, is refused.
    static const QRegularExpression sixHex("^[0-9a-fA-F]{6}$");
    // Either way the field then shows the colour as stored.
    if (sixHex.match(t).hasMatch())
        setFgColor(m_state, "#" + t);
    else
        refresh();
}

void ColorPanel::refresh()
{
    m_updating = true;
    // A fgColor that does not parse shows as white.
    const auto rgb = hexToRgb(m_state.fgColor.toStdString()).value_or(Rgb8{255, 255, 255});
    const int values[3] = {rgb.r, rgb.g, rgb.b};
    for (int i = 0; i < 3; ++i) {
        m_rgb[i]->setValue(values[i]);
        m_rgbNum[i]->setValue(values[i]);
    }
    // Text the user is still typing is left alone. Otherwise the field shows fgColor without its
    // "#", because a "#" label sits in front of it.
    if (!m_hexTyped)
        m_hex->setText(m_state.fgColor.mid(1));
    m_swatch->setStyleSheet("QToolButton { background: " + m_state.fgColor + "; border: 1px solid #888; }");
    // Both widgets paint from the hue and the marker positions, so they are repainted here.
    m_box->update();
    m_hue->update();
    m_updating = false;
}

} // namespace tc
