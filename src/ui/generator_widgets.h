#pragma once

#include <QImage>
#include <QToolButton>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;
class QPushButton;
class QSlider;

namespace tc {

// In a scrolling column a wheel turn scrolls: sliders and lists change only once focused, so that
// scrolling past them never changes a setting. Install it as an event filter on each control.
class WheelGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

struct EditorState;

// What a generator dialog asks of its surroundings for files; tests give fixed answers.
struct GeneratorFiles {
    // Empty when cancelled.
    std::function<QStringList(const QString& title, const QString& filter, bool multiple)> open;
    std::function<QString(const QString& title, const QString& proposedName, const QString& filter)> save;
};
inline constexpr const char* kPictureFilter = "Images (*.png *.jpg *.jpeg *.webp *.gif *.bmp *.tif *.tiff *.svg)";

// A slider with its value shown beside it, in `suffix` units; `step` is one notch.
class ValueSlider : public QWidget {
    Q_OBJECT
public:
    ValueSlider(const QString& objectName, int min, int max, int value, const QString& suffix = {}, int step = 1,
                double display = 1);
    int value() const;
    void setValue(int value);
    QSlider* slider() const { return m_slider; }

signals:
    void valueChanged(int value);

private:
    void refresh();
    QSlider* m_slider;
    QLabel* m_label;
    QString m_suffix;
    double m_display; // shown value = value × display (contrast shows tenths)
};

// A colour swatch that opens the colour chooser.
class ColorWell : public QToolButton {
    Q_OBJECT
public:
    ColorWell(const QString& objectName, const QColor& colour, const QString& title);
    QColor colour() const { return m_colour; }
    void setColour(const QColor& colour);

signals:
    void colourChanged(const QColor& colour);

private:
    QColor m_colour;
};

// The preview: the picture fitted into the widget (never enlarged past its size), over a
// checkerboard where it is transparent.
class PicturePreview : public QWidget {
public:
    explicit PicturePreview(const QString& objectName, QSize minimum = QSize(460, 460));
    void setPicture(const QImage& image);
    const QImage& picture() const { return m_image; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage m_image;
};

// A generator's preview with its status line under it ("<prefix>-preview", "<prefix>-status").
class PreviewPane : public QWidget {
public:
    PreviewPane(const QString& prefix, const QString& status);
    void show(const QImage& picture, const QString& status);
    const QImage& picture() const { return m_view->picture(); }
    QString status() const;

private:
    PicturePreview* m_view;
    QLabel* m_status;
};

// "📷 Upload Image" ("<prefix>-upload") with its info line ("<prefix>-image-info", first showing
// `hint`): asks for one picture, decodes it on a worker reduced to `maxSide`, then says "Loaded:
// W×Hpx" and emits `loaded`, or says "Could not load image.".
class PictureUpload : public QWidget {
    Q_OBJECT
public:
    PictureUpload(EditorState& state, GeneratorFiles files, const QString& prefix, const QString& hint, int maxSide);
    void load(const QString& path);
    QString info() const;

signals:
    // The picture (reduced) and its file name without extension.
    void loaded(const QImage& picture, const QString& name);

private:
    EditorState& m_state;
    GeneratorFiles m_files;
    int m_maxSide;
    QLabel* m_info;
};

// A section title in the controls column.
QLabel* sectionLabel(const QString& text);
// A small grey line under a control.
QLabel* hintLabel(const QString& text);
// A labelled row: the label left, the control right.
QWidget* labelledRow(const QString& label, QWidget* control);
// A button of the bottom row; never the default button, so Return does not press it.
QPushButton* dialogButton(const QString& text, const QString& objectName);
// A scrolling column of controls of a fixed width; wheel turns scroll it unless a control has focus.
QWidget* scrollingColumn(QWidget* controls, int width);

} // namespace tc
