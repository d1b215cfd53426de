/*
 * Builds the perspective dialog from the kSliders table, one row of label, slider and value per
 * entry, where each slider change redraws the preview. The constructor shrinks a copy of the
 * active layer once. redraw projects the layer's full-size corners, scales the quad to fit the
 * preview and warps the reduced copy into it. params and setParams move values between the sliders
 * and PerspectiveParams through the table's member pointers. Apply closes the dialog and then
 * hands the parameters to the free apply3DTransform.
 */
#include "ui/perspective_dialog.h"

#include "core/canvas2d.h"
#include "core/compositing.h"
#include "core/editor_state.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace tc {
namespace {

// One dialog row: the object name, the label, the integer range and default, the unit suffix, and
// the PerspectiveParams field that the slider reads and writes.
struct SliderSpec {
    const char* id;
    const char* label;
    int min, max, def;
    const char* unit;
    double PerspectiveParams::*field;
};
// The row order here also fixes the order of m_sliders and m_values, which are indexed by the same
// i.
constexpr std::array<SliderSpec, 6> kSliders{{
    {"p3d-rx", "Rotate X (Tilt)", -60, 60, 0, "\u00b0", &PerspectiveParams::rotateX},
    {"p3d-ry", "Rotate Y (Turn)", -60, 60, 0, "\u00b0", &PerspectiveParams::rotateY},
    {"p3d-rz", "Rotate Z (Spin)", -180, 180, 0, "\u00b0", &PerspectiveParams::rotateZ},
    {"p3d-persp", "Perspective", 100, 2000, 800, "px", &PerspectiveParams::perspective},
    {"p3d-skx", "Skew X", -45, 45, 0, "\u00b0", &PerspectiveParams::skewX},
    {"p3d-sky", "Skew Y", -45, 45, 0, "\u00b0", &PerspectiveParams::skewY},
}};

constexpr int kPreviewW = 240, kPreviewH = 180;

} // namespace

PerspectiveDialog::PerspectiveDialog(EditorState& state, QWidget* parent) : QDialog(parent), m_state(state)
{
    setObjectName("perspective-dialog");
    setWindowTitle("Perspective / 3D Transform");
    auto* column = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    for (size_t i = 0; i < kSliders.size(); ++i) {
        const SliderSpec& s = kSliders[i];
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setObjectName(s.id);
        slider->setRange(s.min, s.max);
        slider->setValue(s.def);
        slider->setMinimumWidth(200);
        auto* value = new QLabel;
        value->setObjectName(QString(s.id) + "-val");
        value->setMinimumWidth(56);
        grid->addWidget(new QLabel(s.label), int(i), 0);
        grid->addWidget(slider, int(i), 1);
        grid->addWidget(value, int(i), 2);
        m_sliders[i] = slider;
        m_values[i] = value;
        // Each slider gets its value before this connection is made, so building the rows draws
        // nothing; the single redraw at the end of the constructor fills every label.
        connect(slider, &QSlider::valueChanged, this, &PerspectiveDialog::redraw);
    }
    column->addLayout(grid);
    m_view = new QLabel;
    m_view->setObjectName("p3d-preview");
    m_view->setFixedSize(kPreviewW, kPreviewH);
    column->addWidget(m_view, 0, Qt::AlignHCenter);
    m_note = new QLabel;
    m_note->setObjectName("p3d-note");
    m_note->setStyleSheet("color: #ef4444;");
    m_note->setTextFormat(Qt::PlainText);
    column->addWidget(m_note);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (auto [text, name] : {std::pair{"Cancel", "p3d-cancel"}, std::pair{"Reset", "p3d-reset"}, std::pair{"Apply", "p3d-apply"}}) {
        auto* b = new QPushButton(text);
        b->setObjectName(name);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    column->addLayout(buttons);
    // findChild finds the buttons only after their row has been added to the dialog's layout,
    // which reparents them to the dialog.
    connect(findChild<QPushButton*>("p3d-cancel"), &QPushButton::clicked, this, &PerspectiveDialog::cancel3DTransform);
    connect(findChild<QPushButton*>("p3d-reset"), &QPushButton::clicked, this, &PerspectiveDialog::reset3DTransform);
    connect(findChild<QPushButton*>("p3d-apply"), &QPushButton::clicked, this, &PerspectiveDialog::apply3DTransform);

    // The preview works from a reduced copy: the mesh maps the whole source whatever its size.
    if (const Layer* layer = getActiveLayer(m_state)) {
        // m_sourceW and m_sourceH keep the full layer size for projection. k caps the longer side
        // of the copy at 480 px: a 2000 x 1000 layer gives k = 0.24 and a 480 x 240 copy, while
        // smaller layers keep k = 1. With no active layer the sizes stay at 1.
        m_sourceW = layer->width();
        m_sourceH = layer->height();
        const double k = std::min(1.0, 480.0 / std::max(m_sourceW, m_sourceH));
        const Surface pixels = maskedLayerPixels(*layer);
        m_source = Surface(std::max(1, int(std::lround(m_sourceW * k))), std::max(1, int(std::lround(m_sourceH * k))));
        Canvas2D c(m_source);
        c.setImageSmoothingQuality(SmoothingQuality::High);
        c.drawImage(pixels, 0, 0, m_source.width(), m_source.height());
    }
    redraw();
}

PerspectiveParams PerspectiveDialog::params() const
{
    PerspectiveParams p;
    for (size_t i = 0; i < kSliders.size(); ++i)
        p.*kSliders[i].field = m_sliders[i]->value();
    return p;
}

void PerspectiveDialog::setParams(const PerspectiveParams& p)
{
    // Values are rounded to the slider's integers. Each setValue that changes a value emits
    // valueChanged, so one call can redraw up to six times.
    for (size_t i = 0; i < kSliders.size(); ++i)
        m_sliders[i]->setValue(int(std::lround(p.*kSliders[i].field)));
}

void PerspectiveDialog::reset3DTransform()
{
    // Sliders take the default-constructed PerspectiveParams values; QSlider clamps any value
    // outside a slider's range.
    setParams(PerspectiveParams{});
}

void PerspectiveDialog::apply3DTransform()
{
    const PerspectiveParams p = params();
    // This is the same full-size test that redraw uses to colour the outline. A transform that is
    // too extreme only gets a toast, and the dialog stays open.
    if (projectCorners(m_sourceW, m_sourceH, p).behindViewer) {
        toast(m_state, "Transform too extreme \u2014 increase Perspective");
        return;
    }
    accept();
    tc::apply3DTransform(m_state, p);
}

void PerspectiveDialog::redraw()
{
    const PerspectiveParams p = params();
    for (size_t i = 0; i < kSliders.size(); ++i)
        m_values[i]->setText(QString::number(m_sliders[i]->value()) + QString::fromUtf8(kSliders[i].unit));
    const ProjectedQuad quad = projectCorners(m_sourceW, m_sourceH, p);
    const QRectF b = QuadMesh{quad.corners, 1}.bounds();
    // k fits the quad's bounds into 220 x 160 inside the 240 x 180 preview, never enlarging it.
    // Bounds of 1000 x 500 give k = min(0.22, 0.32, 1) = 0.22. The 1e-9 floor avoids dividing by
    // zero for a flat quad.
    const double k = std::min({220 / std::max(1e-9, b.width()), 160 / std::max(1e-9, b.height()), 1.0});
    const QPointF origin(kPreviewW / 2.0, kPreviewH / 2.0);
    QuadMesh mesh;
    mesh.cells = 12;
    for (size_t i = 0; i < 4; ++i)
        mesh.corners[i] = origin + quad.corners[i] * k;
    Surface out(kPreviewW, kPreviewH);
    // When a corner is behind the viewer, nothing is warped and only the red outline is drawn on
    // the blank surface.
    if (!quad.behindViewer)
        warpMesh(m_source, mesh, out);
    m_preview = out.image().copy();
    QPainter painter(&m_preview);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(quad.behindViewer ? QColor(0xef, 0x44, 0x44) : QColor(0x4F, 0x46, 0xE5), 1.5));
    QPolygonF outline;
    for (const QPointF& c : mesh.corners)
        outline << c;
    painter.drawPolygon(outline);
    painter.end();
    // m_preview keeps its transparency; the dark fill shows only in the displayed pixmap.
    QPixmap shown(kPreviewW, kPreviewH);
    shown.fill(QColor(0x20, 0x20, 0x24));
    QPainter(&shown).drawImage(0, 0, m_preview);
    m_view->setPixmap(shown);
    m_note->setText(quad.behindViewer ? "Part of the layer is behind the viewer \u2014 increase Perspective" : QString());
}

// Does nothing unless the active layer is a pixel layer. Each call makes a new dialog, which is
// deleted when it closes, and open() returns at once.
void show3DTransform(EditorState& state, QWidget* parent)
{
    const Layer* layer = getActiveLayer(state);
    if (!layer || !layer->isPixelLayer())
        return;
    auto* dialog = new PerspectiveDialog(state, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

} // namespace tc
