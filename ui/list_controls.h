#pragma once

#include <QComboBox>
#include <QListWidget>
#include <QTableView>
#include <string>
#include <vector>

class QCollator;

// The list controls of dialogs. Texts are UTF-8 and shown as plain text.

// A list view in report style: left-aligned columns, grid lines, header
// drag-and-drop, full-row select, read-only.
class CListCtrl : public QTableView {
  public:
    struct Column {
        std::string heading;
        int extraWidth = 0;  // pixels beyond the heading's text
        int width = 0;       // dialog units; when above 0, the width instead
        // The widest text its cells show; the column is at least wide enough
        // to show it whole.
        std::string widestText{};
    };
    using Row = std::vector<std::string>;

    explicit CListCtrl(QWidget* parent);
    ~CListCtrl() override;

    // Each column as wide as its heading's text plus its extra width, or as
    // its width in dialog units says, and no narrower than its widest text.
    void SetColumns(const std::vector<Column>& columns);
    int GetColumnCount() const;
    std::string GetColumnHeading(int column) const;

    // Replaces every row at once.
    void SetRows(std::vector<Row> rows);
    void DeleteAllItems();
    int GetItemCount() const;
    // "" outside the rows or columns.
    std::string GetItemText(int row, int column) const;

    // One row at a time, keeping the selection on the rows that stay.
    // InsertItem puts a row with `text` in its first column at `row` (past the
    // end: appends) and returns its index; the others do nothing outside the
    // rows or columns.
    int InsertItem(int row, const std::string& text);
    void SetItemText(int row, int column, const std::string& text);
    void DeleteItem(int row);

  private:
    class Model;
    Model* model_;
};

// A list of text lines.
class CListBox : public QListWidget {
  public:
    explicit CListBox(QWidget* parent);

    // At `index` (0: top); an index past the end appends.
    void InsertString(int index, const std::string& text);
    int GetCount() const { return count(); }
    // "" outside the list.
    std::string GetText(int index) const;
};

// A drop-down list; a sorted one keeps its entries in the collation order of
// the Chinese (Simplified) locale.
class CComboBox : public QComboBox {
  public:
    CComboBox(bool sorted, QWidget* parent);

    // The entry's index.
    int AddString(const std::string& text);
    // Each where AddString would put it (in the order given among equals),
    // sorted once rather than entry by entry: as quick for thousands as
    // AddString is for one.
    void AddStrings(const std::vector<std::string>& texts);
    int GetCount() const { return count(); }
    std::string GetLBText(int index) const;

  private:
    // The first index from `from` on whose entry sorts after `entry`.
    int IndexAfterEqual(const QString& entry, int from, const QCollator& collator) const;

    bool sorted_;
};
