#pragma once
// A hint whose text follows the row under the pointer. The list hands the
// text and rectangle here on each mouse move; the next time Qt asks the
// viewport for a tip it is shown, once.

#include <QObject>
#include <QRect>
#include <QString>

class QWidget;

class InstantTip {
public:
    // Shows the stored tip at globalPos (the position is not otherwise looked at) and forgets
    // it; false when there is none.
    bool maybeTip(QWidget* widget, const QPoint& globalPos);
    QRect rect{QPoint(0, 0), QPoint(-1, -1)};
    QString text;
};

class DynamicTip : public QObject {
    Q_OBJECT
public:
    explicit DynamicTip(QWidget* viewport);
    const InstantTip& tip() const { return tip_; }

public slots:
    void takeTip(const QRect& rect, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* viewport_;
    InstantTip tip_;
};
