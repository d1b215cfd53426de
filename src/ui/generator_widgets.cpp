/*
 * Supplies the building blocks that generator dialogs use. It builds a stepped slider with a value
 * label, a colour swatch button, a preview that fits a picture over a checkerboard, a preview with
 * a status line, and an image upload button with an info line. Free helpers make labels, rows,
 * buttons and a scrolling controls column. The widgets report changes only through their own
 * signals and share no state. scrollingColumn puts one WheelGuard on the sliders and combo boxes
 * already inside the controls, so it must be called after the column is filled.
 */
#include "ui/generator_widgets.h"

#include "generators/generator_output.h"

#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace tc {
bool WheelGuard::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    // Non-wheel events, non-widgets and wheel turns over a focused control all pass through, so a
    // control the user clicked into still answers the wheel.
    if (event->type() != QEvent::Wheel || !w || w->hasFocus())
        return false;
    event->ignore(); // goes on to the scroll area
    // Returning true keeps the unfocused control itself from acting on the turn.
    return true;
}

ValueSlider::ValueSlider(const QString& objectName, int min, int max, int value, const QString& suffix, int step,
                         double display)
    : m_suffix(suffix), m_display(display)
{
    setObjectName(objectName);
    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setObjectName(objectName + "-slider");
    m_slider->setRange(min, max);
    m_slider->setSingleStep(step);
    m_slider->setPageStep(step * 5);
    m_slider->setValue(value);
    m_label = new QLabel;
    m_label->setMinimumWidth(52);
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_slider, 1);
    row->addWidget(m_label);
    refresh();
    // An off-step value, such as a drag landing between notches, is corrected by setting the
    // snapped value and returning. That setValue fires this handler again with an on-step value,
    // which then refreshes the label and emits once. Example: min 10, step 4, v 13 gives 10 +
    // lround(0.75)·4 = 14.
    connect(m_slider, &QSlider::valueChanged, this, [this, step, min](int v) {
        // Values snap to the step counted from the minimum.
        const int snapped = min + int(std::lround(double(v - min) / step)) * step;
        if (snapped != v) {
            m_slider->setValue(snapped);
            return;
        }
        refresh();
        emit valueChanged(v);
    });
}

int ValueSlider::value() const
{
    return m_slider->value();
}

void ValueSlider::setValue(int value)
{
    m_slider->setValue(value);
    // Refreshes directly as well, because setting the value the slider already has emits no
    // valueChanged.
    refresh();
}

void ValueSlider::refresh()
{
    // With display 0.1, a value of 15 is shown as "1.5" plus the suffix. A display of exactly 1
    // shows the plain integer instead.
    const double shown = m_slider->value() * m_display;
    m_label->setText((m_display == 1 ? QString::number(m_slider->value()) : QString::number(shown, 'f', 1)) + m_suffix);
}

ColorWell::ColorWell(const QString& objectName, const QColor& colour, const QString& title)
{
    setObjectName(objectName);
    setFixedSize(44, 24);
    setColour(colour);
    connect(this, &QToolButton::clicked, this, [this, title] {
        // getColor returns an invalid colour when cancelled, so cancelling or picking the same
        // colour changes nothing and emits nothing.
        const QColor chosen = QColorDialog::getColor(m_colour, this, title);
        if (chosen.isValid() && chosen != m_colour) {
            setColour(chosen);
            emit colourChanged(chosen);
        }
    });
}

void ColorWell::setColour(const QColor& colour)
{
    // Only stores and paints the swatch and sets the hex name as tooltip. It never emits
    // colourChanged, so a colour set from code raises no change signal.
    m_colour = colour;
    setToolTip(colour.name());
    setStyleSheet(QString("QToolButton { background: %1; border: 1px solid palette(mid); border-radius: 3px; }")
                      .arg(colour.name()));
}

PicturePreview::PicturePreview(const QString& objectName, QSize minimum)
{
    setObjectName(objectName);
    setMinimumSize(minimum);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PicturePreview::setPicture(const QImage& image)
{
    m_image = image;
    update();
}

void PicturePreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_image.isNull())
        return;
    QSizeF fitted = QSizeF(m_image.size());
    // Leaves an 8-pixel margin on each side, and pictures are only ever shrunk. Example: a
    // 1000×500 image in a 476×476 widget gets room 460×460, is scaled to 460×230 and is drawn at
    // (8, 123). A 200×100 image stays 200×100 and is centred.
    const QSizeF room = QSizeF(size()) - QSizeF(16, 16);
    if (fitted.width() > room.width() || fitted.height() > room.height())
        fitted = fitted.scaled(room, Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    if (m_image.hasAlphaChannel()) {
        // Draws a checkerboard of 8-pixel cells that alternate grey and white by the parity of x +
        // y. It is clipped to the picture's rectangle so the last partial cells do not spill out,
        // and save/restore drops the clip before the picture is drawn.
        const int cell = 8;
        p.save();
        p.setClipRect(target);
        for (int y = 0; y * cell < target.height(); ++y)
            for (int x = 0; x * cell < target.width(); ++x)
                p.fillRect(QRectF(target.x() + x * cell, target.y() + y * cell, cell, cell),
                           (x + y) % 2 ? QColor(0xcc, 0xcc, 0xcc) : QColor(0xff, 0xff, 0xff));
        p.restore();
    }
    // Smooth filtering for the case where the picture was scaled down.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_image);
}

PreviewPane::PreviewPane(const QString& prefix, const QString& status)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new PicturePreview(prefix + "-preview");
    m_status = new QLabel(status);
    m_status->setObjectName(prefix + "-status");
    m_status->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_status);
}

void PreviewPane::show(const QImage& picture, const QString& status)
{
    m_view->setPicture(picture);
    m_status->setText(status);
}

QString PreviewPane::status() const
{
    return m_status->text();
}

PictureUpload::PictureUpload(EditorState& state, GeneratorFiles files, const QString& prefix, const QString& hint,
                             int maxSide)
    : m_state(state), m_files(std::move(files)), m_maxSide(maxSide)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QPushButton* upload = dialogButton(QStringLiteral("\U0001F4F7 Upload Image"), prefix + "-upload");
    m_info = hintLabel(hint);
    m_info->setObjectName(prefix + "-image-info");
    layout->addWidget(upload);
    layout->addWidget(m_info);
    connect(upload, &QPushButton::clicked, this, [this] {
        // A GeneratorFiles without an open function acts like a cancelled dialog. Only the first
        // returned path is loaded.
        const QStringList paths =
            m_files.open ? m_files.open("Upload Image", QString::fromLatin1(kPictureFilter), false) : QStringList();
        if (!paths.isEmpty())
            load(paths.front());
    });
}

void PictureUpload::load(const QString& path)
{
    // The name is worked out here, before the load starts, and handed to the callback by value.
    const QString name = pictureBaseName(path);
    // The callback may run after this widget is gone. The QPointer lets it check and return
    // instead of touching a deleted label.
    QPointer<PictureUpload> self(this);
    loadGeneratorPictures(m_state, {path}, m_maxSide, [self, name](std::vector<LoadedPicture> loaded) {
        if (!self)
            return;
        // Only one path was passed, so the front entry is the only result. A null image means
        // decoding failed.
        const LoadedPicture& picture = loaded.front();
        if (picture.image.isNull()) {
            self->m_info->setText(QStringLiteral("Could not load image."));
            return;
        }
        self->m_info->setText(QStringLiteral("Loaded: %1\u00d7%2px").arg(picture.size.width()).arg(picture.size.height()));
        emit self->loaded(picture.image, name);
    });
}

QString PictureUpload::info() const
{
    return m_info->text();
}

QLabel* sectionLabel(const QString& text)
{
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel* hintLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet("color: palette(placeholder-text); font-size: 11px;");
    return label;
}

QWidget* labelledRow(const QString& label, QWidget* control)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(label);
    // A minimum label width keeps the controls of rows with short labels lined up in one column.
    text->setMinimumWidth(96);
    layout->addWidget(text);
    layout->addWidget(control, 1);
    return row;
}

QPushButton* dialogButton(const QString& text, const QString& objectName)
{
    auto* b = new QPushButton(text);
    b->setObjectName(objectName);
    // With auto-default off, gaining focus never makes this button the dialog's default.
    b->setAutoDefault(false);
    return b;
}

QWidget* scrollingColumn(QWidget* controls, int width)
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The guard is parented to the scroll area and lives as long as it does. Only widgets already
    // inside controls at this point get the filter.
    auto* guard = new WheelGuard(scroll);
    for (QWidget* w : controls->findChildren<QWidget*>())
        if (qobject_cast<QSlider*>(w) || qobject_cast<QComboBox*>(w)) {
            // StrongFocus leaves out wheel focus, so a wheel turn cannot give the control focus
            // and then slip past the guard's hasFocus test.
            w->setFocusPolicy(Qt::StrongFocus);
            w->installEventFilter(guard);
        }
    scroll->setWidget(controls);
    scroll->setFixedWidth(width);
    return scroll;
}

} // namespace tc
