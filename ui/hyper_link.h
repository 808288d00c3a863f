#pragma once

#include <QColor>
#include <QLabel>
#include <string>

class WebPageOpener;

// A static text that works as a link: blue, red while the mouse is over it,
// purple while it is pressed, a hand cursor and the link text as tooltip.
// A click (press and release over the link) opens the link text in the web
// browser when it is an http or https address, then tells the parent through
// `clicked`. Painting is double-buffered by the widget system itself.
class CHyperLink : public QLabel {
    Q_OBJECT

  public:
    static constexpr QColor kNormalColour{0, 0, 255};
    static constexpr QColor kHoverColour{255, 0, 0};
    static constexpr QColor kPressedColour{200, 0, 225};

    CHyperLink(const QString& text, QWidget* parent);

    // The link text: shown as tooltip and opened on click; "" for none.
    void SetTooltipText(const std::string& text);
    std::string GetTooltipText() const { return linkText_; }
    // Whether a click opens the link text (on by default).
    void SetOpenOnClick(bool open) { openOnClick_ = open; }
    // Where links open; the desktop's browser unless a test says otherwise.
    void SetWebPageOpener(WebPageOpener* opener) { opener_ = opener; }
    // 0 when the link text went to the browser, -1 when nothing was opened.
    int OpenUrl();

    // The colour the text is drawn in now.
    QColor TextColour() const;
    bool IsHovering() const { return hovering_; }
    bool IsPressed() const { return pressed_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  signals:
    void clicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    QString shownText() const;
    void fitToText();

    std::string linkText_;
    bool openOnClick_ = true;
    bool hovering_ = false;
    bool pressed_ = false;
    WebPageOpener* opener_;
};
