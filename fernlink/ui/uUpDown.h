#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace fernlink {

// An up-down control beside its edit field (the buddy): the arrows and the Up and Down keys in
// the edit step the number by one within [Min, Max], without wrapping. The edit takes digits only;
// Position() is the number it holds, kept within the range.
class TUpDown : public QWidget {
public:
    // The range of a port field: every TCP port. (A range that stops at 32767 would turn the
    // ports above it, which servers and tests use, into 32767 without a word.)
    static constexpr int PortMin = 1;
    static constexpr int PortMax = 65535;

    TUpDown(QWidget* parent, QLineEdit* associate, int min, int max, int position);

    int Min() const { return min_; }
    int Max() const { return max_; }
    // The edit's number clamped to the range; the last position set when the edit holds none.
    int Position() const;
    // Clamps `value` into the range and writes it into the edit.
    void SetPosition(int value);
    // One step up (+1) or down (-1).
    void Step(int delta);

    QLineEdit* Associate() const { return associate_; }
    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QLineEdit* associate_;
    QToolButton* up_;
    QToolButton* down_;
    int min_;
    int max_;
    int last_;
};

}  // namespace fernlink
