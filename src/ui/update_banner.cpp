/*
 * Provides the strip that announces a newer release. It starts hidden; showUpdate fills in the
 * message and shows it. Its two buttons only re-emit their clicks as signals for the owner.
 * installUpdateBanner moves the window's current central widget into a new column with the banner
 * on top.
 */
#include "ui/update_banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QVBoxLayout>

namespace tc {

UpdateBanner::UpdateBanner(QWidget* parent) : QFrame(parent)
{
    setObjectName("update-banner");
    // The rules are scoped by object names, so the colours reach only this banner and its
    // children.
    setStyleSheet("#update-banner { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #4f46e5, stop:1 #7c3aed); }"
                  "#update-banner QLabel { color: white; }"
                  "#update-download { background: white; color: #4f46e5; border: none; border-radius: 4px;"
                  " padding: 3px 12px; font-weight: 600; }"
                  "#update-download:disabled { color: #9ca3af; }"
                  "#update-dismiss { color: white; border: none; padding: 2px 6px; }");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 5, 8, 5);
    m_text = new QLabel;
    m_text->setObjectName("update-text");
    // Rich text only for the bold part; the versions are escaped where they are put in.
    m_text->setTextFormat(Qt::RichText);
    m_download = new QPushButton("Download");
    m_download->setObjectName("update-download");
    m_download->setCursor(Qt::PointingHandCursor);
    auto* dismiss = new QToolButton;
    dismiss->setObjectName("update-dismiss");
    dismiss->setText(QStringLiteral("\u2715"));
    dismiss->setAccessibleName("Dismiss");
    dismiss->setToolTip("Dismiss");
    dismiss->setAutoRaise(true);
    // The stretches on both sides centre the message and the button, and keep the dismiss button
    // at the right edge.
    row->addStretch(1);
    row->addWidget(m_text);
    row->addSpacing(12);
    row->addWidget(m_download);
    row->addStretch(1);
    row->addWidget(dismiss);
    connect(m_download, &QPushButton::clicked, this, &UpdateBanner::downloadClicked);
    connect(dismiss, &QToolButton::clicked, this, &UpdateBanner::dismissClicked);
    hide();
}

void UpdateBanner::showUpdate(const QString& latest, const QString& installed)
{
    m_text->setText(QStringLiteral("\U0001F389 <b>Tinctora v%1</b> is available! You're on v%2.")
                        .arg(latest.toHtmlEscaped(), installed.toHtmlEscaped()));
    show();
}

void UpdateBanner::setDownloadBusy(bool busy)
{
    // While busy, the button is disabled so repeated clicks emit nothing. The caller turns it back
    // on.
    m_download->setEnabled(!busy);
    m_download->setProperty("busy", busy);
}

QString UpdateBanner::text() const
{
    // Parsing the label's HTML drops the tags and decodes escapes, so a version set as "&lt;x&gt;"
    // reads back as "<x>".
    return QTextDocumentFragment::fromHtml(m_text->text()).toPlainText();
}

UpdateBanner* installUpdateBanner(QMainWindow& window)
{
    auto* shell = new QWidget;
    shell->setObjectName("window-shell");
    auto* column = new QVBoxLayout(shell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* banner = new UpdateBanner;
    column->addWidget(banner);
    // takeCentralWidget returns the old content without deleting it. Stretch 1 gives the content
    // all the remaining height while the banner keeps its own. With no central widget, the shell
    // holds only the banner.
    if (QWidget* content = window.takeCentralWidget())
        column->addWidget(content, 1);
    window.setCentralWidget(shell);
    return banner;
}

} // namespace tc
