/*
 * Maps view rows to the model's records on every call, so checks and the anchor follow their
 * records as rows shift; every change bumps the revision and emits changed().
 */
#include "VPRowSelection.h"

#include "VPModle.h"

#include <algorithm>

VPRowSelection::VPRowSelection(const VPModle *model, QObject *parent) : QObject(parent), m_model(model)
{
}

VPMediaInfo *VPRowSelection::recordAt(int row) const
{
    const QList<VPMediaInfo *> medias = m_model->medias();
    // Rows outside the list, including -1, give null, which every caller treats as nothing to do.
    return row >= 0 && row < medias.size() ? medias.at(row) : nullptr;
}

bool VPRowSelection::isChecked(int row) const
{
    VPMediaInfo *record = recordAt(row);
    return record && m_checked.contains(record);
}

void VPRowSelection::checkOnly(int row)
{
    VPMediaInfo *record = recordAt(row);
    if (!record)
        return;
    m_checked = {record};
    m_anchor = record;
    touch();
}

void VPRowSelection::toggle(int row)
{
    VPMediaInfo *record = recordAt(row);
    if (!record)
        return;
    // removeOne is false when the record was not checked, so one call both unchecks and checks.
    if (!m_checked.removeOne(record))
        m_checked.append(record);
    touch();
}

void VPRowSelection::checkRange(int row)
{
    const QList<VPMediaInfo *> medias = m_model->medias();
    if (row < 0 || row >= medias.size())
        return;
    const int anchor = anchorRow();
    // Example: anchor at row 5, Shift-click on row 2: mid(2, 4) checks rows 2 to 5.
    m_checked = medias.mid(std::min(anchor, row), std::abs(anchor - row) + 1);
    touch();
}

void VPRowSelection::clear()
{
    if (m_checked.isEmpty())
        return;
    m_checked.clear();
    touch();
}

QList<int> VPRowSelection::rows() const
{
    QList<int> rows;
    const QList<VPMediaInfo *> medias = m_model->medias();
    for (int row = 0; row < medias.size(); ++row) {
        if (m_checked.contains(medias.at(row)))
            rows.append(row);
    }
    return rows;
}

int VPRowSelection::anchorRow() const
{
    const int row = m_anchor ? static_cast<int>(m_model->medias().indexOf(m_anchor)) : -1;
    // An anchor never set, or no longer listed, falls back to row 0.
    return row >= 0 ? row : 0;
}

void VPRowSelection::forget(VPMediaInfo *record)
{
    if (record == m_anchor)
        m_anchor = nullptr;
    if (m_checked.removeOne(record))
        touch();
}

void VPRowSelection::touch()
{
    ++m_revision;
    emit changed();
}
