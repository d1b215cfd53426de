#pragma once

#include "core/document.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace tc {

// "New Document": preset buttons fill the size fields; Create hands the fields over.
class NewDocumentDialog : public QDialog {
    Q_OBJECT
public:
    explicit NewDocumentDialog(QWidget* parent = nullptr);
    NewDocFields fields() const;

private:
    QLineEdit* m_width;
    QLineEdit* m_height;
    QComboBox* m_background;
};

} // namespace tc
