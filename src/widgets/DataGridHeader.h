#pragma once

#include <QHeaderView>

// The title row of a DataGrid, worked from the keyboard as well as with the mouse: Tab reaches
// it, Left and Right (Home, End) move among the titles and Space or Enter presses the title
// that has the focus mark, as a click on it does.
class DataGridHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit DataGridHeader(QWidget* parent = nullptr);

    // The title that has the focus mark (a logical column), -1 when there is none.
    int focusColumn() const;

signals:
    // The focus mark moved to `column`, or the title row took the focus.
    void focusColumnChanged(int column);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    // The shown column `steps` visual places from the marked one, within the row.
    int shownColumnFrom(int visual, int steps) const;
    void markColumn(int column);

    int m_focusColumn = 0;
};
