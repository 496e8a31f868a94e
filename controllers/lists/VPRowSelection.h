#pragma once

#include <QList>
#include <QObject>

class VPMediaInfo;
class VPModle;

// The checked rows of a list and the anchor of a Shift range, kept by the
// rows' records rather than by their positions: checks survive scrolling
// (the view's row items come and go), reloads of the view and deletions of
// other rows. The list tells it of every record it drops.
class VPRowSelection : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY changed)
    // Grows with every change, for bindings that ask isChecked().
    Q_PROPERTY(int revision READ revision NOTIFY changed)
public:
    explicit VPRowSelection(const VPModle *model, QObject *parent = nullptr);

    Q_INVOKABLE bool isChecked(int row) const;
    // A plain click: only this row is checked, and it anchors ranges.
    Q_INVOKABLE void checkOnly(int row);
    // A Control-click: the row's check flips; the anchor stays.
    Q_INVOKABLE void toggle(int row);
    // A Shift-click: exactly the rows from the anchor to row, either way.
    Q_INVOKABLE void checkRange(int row);
    Q_INVOKABLE void clear();
    // The checked rows, in ascending order.
    Q_INVOKABLE QList<int> rows() const;
    // The row ranges start from (the first row until a plain click).
    Q_INVOKABLE int anchorRow() const;

    int count() const { return static_cast<int>(m_checked.size()); }
    int revision() const { return m_revision; }

    // The list no longer holds record.
    void forget(VPMediaInfo *record);

signals:
    void changed();

private:
    VPMediaInfo *recordAt(int row) const;
    void touch();

    // GUI thread only.
    // Set at construction; the model owns this selection.
    const VPModle *m_model;
    // Borrowed: every one is listed by m_model, which calls forget() before
    // it lets one go.
    QList<VPMediaInfo *> m_checked;
    VPMediaInfo *m_anchor = nullptr;
    int m_revision = 0;
};
