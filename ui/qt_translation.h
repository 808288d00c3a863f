#pragma once

// Qt's own texts (context menus of scroll bars, edit boxes and text views,
// standard buttons) in Chinese, from the Chinese translation that Qt ships
// (qtbase_zh_CN.qm in Qt's translations folder). Call once, after the
// application object exists. Without the file, or with one it cannot read,
// Qt keeps its English texts.
void LoadQtChineseTranslation();
