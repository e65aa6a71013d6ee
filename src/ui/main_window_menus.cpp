// The main window's two context menus and its keyboard accelerators. The menus list command
// ids; each command's text, rule and accelerator come from the command table.
#include "ui/main_window.h"

#include <QAction>
#include <QMenu>
#include <QShortcut>
#include <span>

#include "engine/playback_engine.h"
#include "ui/command_ids.h"
#include "ui/command_table.h"

namespace orvane::ui {
namespace {

// One line of a menu: a command, a separator, or the start or end of a sub-menu.
struct MenuLine {
  enum Kind { kItem, kSeparator, kSubMenu, kEndSubMenu } kind;
  int id = 0;
  const char* title = nullptr;
};
constexpr MenuLine Item(int id) { return {MenuLine::kItem, id}; }
constexpr MenuLine kSep{MenuLine::kSeparator};
constexpr MenuLine SubMenu(const char* title) { return {MenuLine::kSubMenu, 0, title}; }
constexpr MenuLine kEnd{MenuLine::kEndSubMenu};

constexpr MenuLine kPlayerMenu[] = {
    Item(ID_MODE_PLAYER),      Item(ID_MODE_CLIENT),     kSep,
    Item(ID_OPEN_FILE),        Item(ID_OPEN_DISK),       Item(ID_CLOSE_SOURCE),  Item(ID_GO_TO_TIME),
    Item(ID_RECORDING_OVERVIEW), Item(ID_EXPORT),    kSep,
    Item(ID_SHOW_TIME),        Item(ID_ALWAYS_ON_TOP),   kSep,
    SubMenu("Playback"),       Item(ID_PLAY),            Item(ID_PLAY_REVERSE),  Item(ID_PAUSE),
    Item(ID_FAST_FORWARD),     Item(ID_FAST_REWIND),     Item(ID_NEXT_FRAME),    Item(ID_PREVIOUS_FRAME), kEnd,
    kSep,
    Item(ID_NORMAL),           Item(ID_MAXIMIZE),
    SubMenu("Aspect Ratio"),   Item(ID_ASPECT_448),      Item(ID_ASPECT_544),    kEnd,
    SubMenu("Split Mode"),     Item(IDC_SPLIT_1),        Item(ID_SPLIT_4),       Item(ID_SPLIT_9),
    Item(ID_SPLIT_16),         kEnd,
    kSep,
    Item(ID_OPTIONS),          Item(ID_APP_ABOUT),       kSep,
    Item(ID_EXIT),
};

constexpr MenuLine kClientMenu[] = {
    Item(ID_MODE_PLAYER),      Item(ID_MODE_CLIENT),     kSep,
    Item(ID_CONNECT),          Item(ID_RECORDING_OVERVIEW), kSep,
    SubMenu("Dvr Control"),    Item(ID_DVR_PAUSE),       Item(ID_DVR_REWIND),    Item(ID_DVR_PLAY),
    Item(ID_DVR_FAST_FORWARD), Item(ID_DVR_STOP),        Item(ID_DVR_RECORD),    kSep,
    Item(ID_DVR_CHANNEL_1),    Item(ID_DVR_CHANNEL_9),   Item(ID_DVR_SPLIT_4),   Item(ID_DVR_SPLIT_9),
    Item(ID_DVR_SPLIT_16),     kSep,
    Item(ID_DVR_MENU),         Item(ID_DVR_UP),          Item(ID_DVR_DOWN),      Item(ID_DVR_SELECT),     kEnd,
    SubMenu("Local Recording"), Item(ID_START_LOCAL_RECORDING), Item(ID_STOP_LOCAL_RECORDING), kEnd,
    kSep,
    Item(ID_ALWAYS_ON_TOP),    Item(ID_NORMAL),          Item(ID_MAXIMIZE),
    SubMenu("Aspect Ratio"),   Item(ID_ASPECT_448),      Item(ID_ASPECT_544),    kEnd,
    kSep,
    Item(ID_NETWORK_OPTIONS),  Item(ID_APP_ABOUT),       kSep,
    Item(ID_EXIT),
};

}  // namespace

void MainWindow::CreateMenus() {
  // One action per command: a command in both menus is the same action in both.
  for (const Command& c : CommandTable()) {
    if (c.text == nullptr) continue;
    auto* a = new QAction(QString::fromUtf8(c.text), this);
    const int id = c.id;
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    menuActions.emplace(id, a);
  }
  auto build = [this](QMenu* top, std::span<const MenuLine> lines) {
    QMenu* current = top;
    for (const MenuLine& line : lines) {
      switch (line.kind) {
        case MenuLine::kSeparator:
          current->addSeparator();
          break;
        case MenuLine::kSubMenu:
          current = top->addMenu(QString::fromUtf8(line.title));
          connect(current, &QMenu::aboutToShow, this, [this, current] { UpdateMenuStates(current); });
          break;
        case MenuLine::kEndSubMenu:
          current = top;
          break;
        case MenuLine::kItem:
          current->addAction(Action(line.id));
          break;
      }
    }
    connect(top, &QMenu::aboutToShow, this, [this, top] { UpdateMenuStates(top); });
  };
  mainMenu = new QMenu(this);
  playerMenu = mainMenu->addMenu("Viewer(Play16ch)");
  clientMenu = mainMenu->addMenu("Viewer(Net)");
  build(playerMenu, kPlayerMenu);
  build(clientMenu, kClientMenu);
}

// The accelerators are shortcuts of their own rather than the menu actions' shortcuts: they
// work whatever state the menu items were last shown in, as they always have.
void MainWindow::CreateAccelerators() {
  for (const Command& c : CommandTable()) {
    if (c.accelerator == nullptr) continue;
    auto* s = new QShortcut(QKeySequence(QString::fromLatin1(c.accelerator)), this);
    const int id = c.id;
    connect(s, &QShortcut::activated, this, [this, id] { OnCommand(id); });
  }
  // Alt+F4 normally reaches us as the window system's close request; where nothing manages
  // the window (a bare X server) it is handled here.
  auto* altF4 = new QShortcut(QKeySequence(QStringLiteral("Alt+F4")), this);
  connect(altF4, &QShortcut::activated, this, [this] { close(); });
}

QMenu* MainWindow::ContextMenu() const { return Mode() == engine::kModePlayer ? playerMenu : clientMenu; }

QAction* MainWindow::Action(int id) const {
  const auto it = menuActions.find(id);
  return it != menuActions.end() ? it->second : nullptr;
}

}  // namespace orvane::ui
