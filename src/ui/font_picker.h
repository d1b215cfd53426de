#pragma once

#include <QFrame>
#include <QPushButton>
#include <QStringList>

class QLabel;
class QListView;
class QStandardItemModel;
class QTimer;

namespace tc {

// The picker list's type-ahead and arrow keys over its entries (the separator row is skipped).
class FontTypeAhead {
public:
    FontTypeAhead(QStringList entries, int separator);
    // The entry highlighted, -1 for none.
    int highlight() const { return m_highlight; }
    void setHighlight(int row) { m_highlight = row; }
    const QString& buffer() const { return m_buffer; }
    // Appends a character and highlights the first entry starting with the buffer (ignoring
    // case), else the first containing it, else none.
    void type(QChar c);
    void backspace();
    void clear();
    // One entry down (+1) or up (-1) from the highlight, else from `current`; from nothing Down
    // goes to the first entry and Up to the last. Stops at the ends.
    void step(int direction, int current);

private:
    void search();
    QStringList m_entries;
    int m_separator;
    int m_highlight = -1;
    QString m_buffer;
};

class FontPickerPopup;

// The font picker of the text options ("opt-text-font"): a button showing the current family in
// its own face that opens the scrolling list. Rows are drawn lazily, each in its own face;
// drawing never asks for a family, so unloaded web families show the fallback face.
class FontPicker : public QPushButton {
    Q_OBJECT
public:
    explicit FontPicker(QWidget* parent = nullptr);
    ~FontPicker() override;
    QString family() const { return m_family; }
    // Adopts a family (the options changed elsewhere) without announcing it.
    void setFamily(const QString& family);
    FontPickerPopup* popup() const { return m_popup; }
    void openList();

signals:
    void chosen(const QString& family);

private:
    void choose(const QString& family);
    QString m_family;
    FontPickerPopup* m_popup = nullptr;
};

class FontPickerPopup : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 220;
    static constexpr int kTypeAheadMs = 1500;

    FontPickerPopup(FontPicker& button, std::function<void(const QString&)> choose);
    void open(const QString& current);
    QListView* list() const { return m_list; }
    QLabel* hint() const { return m_hint; }
    // The highlighted family, empty for none.
    QString highlighted() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void build();
    void showHighlight();

    FontPicker& m_button;
    std::function<void(const QString&)> m_choose;
    QLabel* m_hint;
    QListView* m_list;
    QStandardItemModel* m_model = nullptr;
    QStringList m_entries;
    int m_separator = -1;
    int m_current = -1;
    std::unique_ptr<FontTypeAhead> m_typeAhead;
    QTimer* m_typeAheadReset;
};

} // namespace tc
