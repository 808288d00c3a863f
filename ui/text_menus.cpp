#include "ui/text_menus.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTranslator>
#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

namespace {

// The classes that build those menus, as Qt names them when it asks for a
// translation.
constexpr std::string_view kMenuBuilders[] = {"QLineEdit", "QWidgetTextControl"};
// Qt's entries and ours.
constexpr std::pair<std::string_view, const char*> kEntries[] = {
    {"&Undo", "撤销"},      {"&Redo", "重做"},
    {"Cu&t", "剪切"},       {"&Copy", "复制"},
    {"&Paste", "粘贴"},     {"Delete", "删除"},
    {"Select All", "全选"}, {"Copy &Link Location", "复制链接地址"},
};

// Translates those entries and nothing else: Qt keeps its own text for
// anything it asks about that is not here.
class ChineseTextMenus : public QTranslator {
  public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char*,
                      int) const override {
        if (!context || !sourceText) return {};
        if (std::find(std::begin(kMenuBuilders), std::end(kMenuBuilders), context) ==
            std::end(kMenuBuilders))
            return {};
        for (const auto& [english, chinese] : kEntries)
            if (english == sourceText) return QString::fromUtf8(chinese);
        return {};
    }
};

}  // namespace

void UseChineseTextMenus() {
    // Goes with the application that it was installed in.
    static QPointer<QTranslator> installed;
    QCoreApplication* application = QCoreApplication::instance();
    if (installed || !application) return;
    installed = new ChineseTextMenus(application);
    QCoreApplication::installTranslator(installed);
}
