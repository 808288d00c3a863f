/*
 * Implements the dialog list controls on Qt's item views, converting every UTF-8 text to and from
 * QString at the boundary. CListCtrl keeps its texts in a private table model that is a child of
 * the view and is deleted with it. Each public call forwards to that model, which tells the view
 * of a change by a reset, a row insertion or removal, or a changed cell. Column widths are worked
 * out once, in SetColumns, from dialog units or the heading's text, and then widened for a sample
 * cell text. A sorted CComboBox places each entry by binary search under a Chinese-locale
 * collator.
 */
#include "ui/list_controls.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <QHeaderView>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/dialog_template.h"

// The rows of a CListCtrl as the view reads them.
class CListCtrl::Model : public QAbstractTableModel {
  public:
    using QAbstractTableModel::QAbstractTableModel;

    // A valid parent would ask for the children of a cell, and a flat table has none.
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(headings_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return cell(index.row(), index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 ||
            section >= static_cast<int>(headings_.size()))
            return {};
        if (role == Qt::DisplayRole) return headings_[section];
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }

    // A reset makes the view reload everything, which drops its selection and current cell.
    void setHeadings(QStringList headings) {
        beginResetModel();
        headings_ = std::move(headings);
        endResetModel();
    }
    void setRows(std::vector<QStringList> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    // Clamping makes any index valid: on a 4-row list, -3 inserts at 0 and 10 appends at 4. The
    // returned index is the clamped one.
    int insertRowAt(int row, const QString& first) {
        row = std::clamp(row, 0, static_cast<int>(rows_.size()));
        beginInsertRows({}, row, row);
        rows_.insert(rows_.begin() + row, QStringList{first});
        endInsertRows();
        return row;
    }
    // A row may hold fewer cells than there are columns. Setting column 2 of a one-cell row pads
    // it to three cells, with the middle one "". Columns past the headings are ignored.
    void setCell(int row, int column, const QString& text) {
        if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0 ||
            column >= static_cast<int>(headings_.size()))
            return;
        QStringList& cells = rows_[row];
        while (cells.size() <= column) cells << QString();
        cells[column] = text;
        emit dataChanged(index(row, column), index(row, column));
    }
    void eraseRow(int row) {
        if (row < 0 || row >= static_cast<int>(rows_.size())) return;
        beginRemoveRows({}, row, row);
        rows_.erase(rows_.begin() + row);
        endRemoveRows();
    }
    // QStringList::value gives "" for a column that the row does not hold, so short rows read as
    // blank.
    QString cell(int row, int column) const {
        if (row < 0 || row >= static_cast<int>(rows_.size())) return {};
        return rows_[row].value(column);
    }
    QString heading(int column) const { return headings_.value(column); }

  private:
    QStringList headings_;
    std::vector<QStringList> rows_;
};

namespace {

// How wide a column of `view` must be to show `text` whole: a cell keeps a
// margin on either side of its text, and the grid line takes a pixel.
int cellWidthFor(const QTableView& view, const QString& text) {
    // With a focus-frame margin metric of 2, margin is 3; text 50.3 px wide gives 51 + 6 + 1 = 58
    // when the grid is shown.
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    return static_cast<int>(std::ceil(QFontMetricsF(view.font()).horizontalAdvance(text))) +
           2 * margin + (view.showGrid() ? 1 : 0);
}

}  // namespace

CListCtrl::CListCtrl(QWidget* parent) : QTableView(parent), model_(new Model(this)) {
    setModel(model_);
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionsMovable(true);
    // A column is exactly as wide as it is told, however narrow.
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
}

CListCtrl::~CListCtrl() = default;

// The headings go in first, so the view already has as many columns as setColumnWidth is given.
// For example, a 40 px heading with extraWidth 10 gives 50, then widened to fit widestText.
void CListCtrl::SetColumns(const std::vector<Column>& columns) {
    QStringList headings;
    for (const Column& column : columns) headings << QString::fromStdString(column.heading);
    model_->setHeadings(headings);
    const QFontMetrics metrics = horizontalHeader()->fontMetrics();
    for (int i = 0; i < headings.size(); ++i) {
        const Column& column = columns[i];
        int width = column.width > 0 ? DialogUnitsToPixels(QSize(column.width, 0)).width()
                                     : metrics.horizontalAdvance(headings[i]) + column.extraWidth;
        if (!column.widestText.empty())
            width = std::max(width, cellWidthFor(*this, QString::fromStdString(column.widestText)));
        setColumnWidth(i, width);
    }
}

int CListCtrl::GetColumnCount() const { return model_->columnCount({}); }

std::string CListCtrl::GetColumnHeading(int column) const {
    return model_->heading(column).toStdString();
}

// All rows are built first and handed over in a single reset, not row by row. Cells past the last
// heading are kept but never asked for, since the column count comes from the headings.
void CListCtrl::SetRows(std::vector<Row> rows) {
    std::vector<QStringList> cells;
    cells.reserve(rows.size());
    for (const Row& row : rows) {
        QStringList texts;
        texts.reserve(static_cast<qsizetype>(row.size()));
        for (const std::string& text : row) texts << QString::fromStdString(text);
        cells.push_back(std::move(texts));
    }
    model_->setRows(std::move(cells));
}

// Only the rows go; the columns and their widths stay.
void CListCtrl::DeleteAllItems() { model_->setRows({}); }

int CListCtrl::GetItemCount() const { return model_->rowCount({}); }

std::string CListCtrl::GetItemText(int row, int column) const {
    return model_->cell(row, column).toStdString();
}

int CListCtrl::InsertItem(int row, const std::string& text) {
    return model_->insertRowAt(row, QString::fromStdString(text));
}

void CListCtrl::SetItemText(int row, int column, const std::string& text) {
    model_->setCell(row, column, QString::fromStdString(text));
}

void CListCtrl::DeleteItem(int row) { model_->eraseRow(row); }

CListBox::CListBox(QWidget* parent) : QListWidget(parent) {
    // Every entry is one line: the view need not measure each of thousands.
    setUniformItemSizes(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void CListBox::InsertString(int index, const std::string& text) {
    insertItem(index, QString::fromStdString(text));
}

std::string CListBox::GetText(int index) const {
    const QListWidgetItem* entry = item(index);
    return entry ? entry->text().toStdString() : std::string();
}

namespace {

// A fresh collator on each call; AddStrings builds one and reuses it for all its comparisons.
QCollator chineseCollator() { return QCollator(QLocale(QLocale::Chinese, QLocale::China)); }

}  // namespace

CComboBox::CComboBox(bool sorted, QWidget* parent) : QComboBox(parent), sorted_(sorted) {}

// An upper-bound search over [from, count()), so it relies on the entries already being in
// collator order. Existing [A, B, B, C] and entry B from 0 give 3, so a new B goes after the Bs
// already there.
int CComboBox::IndexAfterEqual(const QString& entry, int from, const QCollator& collator) const {
    int end = count();
    while (from < end) {
        const int middle = from + (end - from) / 2;
        if (collator.compare(itemText(middle), entry) <= 0)
            from = middle + 1;
        else
            end = middle;
    }
    return from;
}

int CComboBox::AddString(const std::string& text) {
    const QString entry = QString::fromStdString(text);
    const int index = sorted_ ? IndexAfterEqual(entry, 0, chineseCollator()) : count();
    insertItem(index, entry);
    return index;
}

void CComboBox::AddStrings(const std::vector<std::string>& texts) {
    QStringList entries;
    entries.reserve(static_cast<qsizetype>(texts.size()));
    for (const std::string& text : texts) entries << QString::fromStdString(text);
    if (!sorted_) {
        insertItems(count(), entries);
        return;
    }
    const QCollator collator = chineseCollator();
    // The sort is stable, which keeps equal new entries in the order they were given.
    std::stable_sort(
        entries.begin(), entries.end(),
        [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    // Merged with the entries already there, each run of new ones that goes
    // between two of them inserted at once.
    int from = 0;
    // Each run is new entries that all sort before the existing entry at index, so they go in
    // together. Existing [B, D] and new [A, C, C, E] give [A] at 0, [C, C] at 2 and [E] at 5.
    // `from` moves past each run because later entries sort at or after it.
    for (qsizetype next = 0; next < entries.size();) {
        const int index = IndexAfterEqual(entries[next], from, collator);
        qsizetype end = next + 1;
        // Stops at a new entry equal to the existing one at index, since equals must follow the
        // existing entry.
        while (end < entries.size() &&
               (index == count() || collator.compare(entries[end], itemText(index)) < 0))
            ++end;
        insertItems(index, entries.mid(next, end - next));
        from = index + static_cast<int>(end - next);
        next = end;
    }
}

std::string CComboBox::GetLBText(int index) const { return itemText(index).toStdString(); }
