#include "progman/shell.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include "platform/profile/atomic_file.h"
#include "progman/command.h"
#include "progman/desktop_entry.h"

namespace progman {

namespace {

// The group names a client may give; the installer keeps at most 255 characters of each.
constexpr size_t kMaxGroupName = 255;
// An item's title is a menu label, its command line a program path (at most 255 characters of
// directory and name as the installer builds them) with arguments: room enough, and a client
// cannot make a menu of megabyte labels.
constexpr size_t kMaxTitle = 255;
constexpr size_t kMaxCommandLine = 1024;
// How far the journal may outgrow the state file before the two are joined.
constexpr std::uintmax_t kJournalSlack = 64 * 1024;

void AddOnce(std::vector<std::string>& list, const std::string& id) {
  if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
}

}  // namespace

Shell::Shell(MenuDirs dirs, GroupList groups, std::filesystem::path platform_home, Log log)
    : dirs_(std::move(dirs)),
      groups_(std::move(groups)),
      platform_home_(std::move(platform_home)),
      log_(std::move(log)) {}

bool Shell::Execute(std::uint32_t conv, std::string_view text) {
  const std::string who = "conversation " + std::to_string(conv) + ": ";
  ParseResult parsed = ParseExecute(text);
  if (!parsed.ok) {
    // A hostile client may send a megabyte: the log keeps the start of it.
    constexpr size_t kLogged = 200;
    log_(who + "execute refused, nothing done: " + parsed.error + ": \"" +
         Printable(text.substr(0, kLogged)) + (text.size() > kLogged ? "\"..." : "\""));
    return false;
  }
  // Applied in place, with what it takes to take it back: groups and items are only ever
  // appended and command lines replaced, so a refused or failed execute is cut back to what it
  // found (copying every group first made each execute cost as much as the whole list).
  const std::size_t groups_before = groups_.groups.size();
  const std::uint64_t generation_before = groups_.generation;
  std::vector<std::pair<std::size_t, std::size_t>> items_before;  // group index, its items
  std::vector<std::tuple<std::size_t, std::size_t, std::string>> replaced;  // group, item, line
  auto take_back = [&]() {
    for (auto it = replaced.rbegin(); it != replaced.rend(); ++it)
      groups_.groups[std::get<0>(*it)].items[std::get<1>(*it)].command_line =
          std::move(std::get<2>(*it));
    for (const auto& [group, items] : items_before) groups_.groups[group].items.resize(items);
    groups_.groups.resize(groups_before);
    groups_.generation = generation_before;
    menu_lines_.clear();
  };
  std::optional<std::string> current;
  if (auto it = current_.find(conv); it != current_.end()) current = it->second;
  std::vector<std::string> touched;
  std::vector<NewItem> new_items;
  std::map<std::pair<std::string, std::string>, std::size_t> new_item_at;  // -> new_items
  std::vector<std::string> done;
  for (const Command& c : parsed.commands) {
    auto refuse = [&](const std::string& why) {
      take_back();
      log_(who + "execute refused, nothing done: " + c.name + ": " + why);
      return false;
    };
    switch (c.kind) {
      case CommandKind::kCreateGroup:
      case CommandKind::kShowGroup: {
        const std::string& name = c.args[0];
        if (name.empty()) return refuse("no group name");
        if (name.size() > kMaxGroupName) return refuse("group name longer than 255 bytes");
        Group* g = groups_.Find(name);
        if (!g && c.kind == CommandKind::kShowGroup)
          return refuse("no group \"" + Printable(name) + "\"");
        if (!g) g = &groups_.Add(name);
        current = g->id;
        AddOnce(touched, g->id);
        done.push_back(c.name + "(" + Printable(name) + ")");
        break;
      }
      case CommandKind::kAddItem: {
        Group* g = current ? groups_.FindById(*current) : nullptr;
        if (!g) return refuse("no group created or shown in this conversation");
        if (c.args[0].size() > kMaxCommandLine)
          return refuse("command line longer than " + std::to_string(kMaxCommandLine) + " bytes");
        if (c.args.size() > 1 && c.args[1].size() > kMaxTitle)
          return refuse("title longer than " + std::to_string(kMaxTitle) + " bytes");
        std::string error;
        const std::string command_line = CommandLineOf(c.args[0], c.quoted[0]);
        std::optional<HostCommand> host = ResolveCommandLine(command_line, &error);
        if (!host) return refuse(error + ": \"" + Printable(c.args[0]) + "\"");
        std::string title = c.args.size() > 1 ? c.args[1] : std::string();
        if (title.empty()) title = DefaultTitle(command_line);
        const std::size_t gi = static_cast<std::size_t>(g - groups_.groups.data());
        const std::size_t count = g->items.size();
        if (std::none_of(items_before.begin(), items_before.end(),
                         [gi](const auto& b) { return b.first == gi; }))
          items_before.emplace_back(gi, count);
        std::string old_line;
        Item& item = groups_.AddItem(*g, title, command_line, &old_line);
        if (g->items.size() == count)
          replaced.emplace_back(gi, static_cast<std::size_t>(&item - g->items.data()),
                                std::move(old_line));
        AddOnce(touched, g->id);
        auto [at, fresh] = new_item_at.try_emplace({g->id, item.id}, new_items.size());
        if (fresh)
          new_items.push_back(NewItem{g->id, item.id, std::move(*host)});
        else
          new_items[at->second].host = std::move(*host);
        done.push_back(c.name + "(" + Printable(c.args[0]) + "," + Printable(title) + ") in \"" +
                       Printable(g->name) + "\"");
        break;
      }
    }
  }
  if (!Commit(groups_, touched, new_items, {})) {
    take_back();
    return false;
  }
  if (current) current_[conv] = *current;
  for (const std::string& line : done) log_(who + line + ": done");
  return true;
}

std::string Shell::MenuOf(const Group& group) {
  MenuLines& m = menu_lines_[group.id];
  if (m.items > group.items.size()) m = MenuLines{};
  for (; m.items < group.items.size(); ++m.items)
    m.lines += MenuItemLine(group, group.items[m.items]);
  return MenuFile(group, m.lines);
}

bool Shell::Commit(GroupList& next, const std::vector<std::string>& touched_groups,
                   const std::vector<NewItem>& new_items,
                   const std::vector<std::filesystem::path>& removed) {
  FileBatch batch;
  std::string error;
  auto fail = [&]() {
    batch.Rollback();
    log_("cannot write the menu files, nothing done: " + error);
    return false;
  };
  GroupList& list = next;
  // Entries first, the menu that names them last.
  for (const NewItem& n : new_items) {
    const Group* g = list.FindById(n.group);
    // New items stand at the end: looked for from there.
    auto item = std::find_if(g->items.rbegin(), g->items.rend(),
                             [&n](const Item& i) { return i.id == n.item; });
    if (!batch.Write(dirs_.applications / DesktopFileName(*g, *item),
                     DesktopFile(*item, n.host, platform_home_), &error))
      return fail();
  }
  for (const std::filesystem::path& file : removed) {
    if (!batch.Remove(file, &error)) return fail();
  }
  for (const std::string& gid : touched_groups) {
    Group* g = list.FindById(gid);
    if (!batch.Write(dirs_.directories / DirectoryFileName(*g), DirectoryFile(*g), &error) ||
        !batch.Write(dirs_.menus / MenuFileName(*g), MenuOf(*g), &error))
      return fail();
  }
  if (!WriteState(batch, next, touched_groups, new_items, !removed.empty(), &error)) return fail();
  return true;
}

bool Shell::WriteState(FileBatch& batch, GroupList& next,
                       const std::vector<std::string>& touched_groups,
                       const std::vector<NewItem>& new_items, bool whole, std::string* error) {
  // An execute adds a line to the journal: its cost does not grow with the groups. The state
  // file is written whole by the first change after the start, for a removal, and when the
  // journal has grown past it (so the whole costs stay linear); the journal then starts anew
  // under a new generation, and a journal left from before (a crash between the two writes)
  // names an older one and is passed over.
  std::error_code ec;
  const auto size = [&ec](const std::filesystem::path& file) -> std::uintmax_t {
    const std::uintmax_t n = std::filesystem::file_size(file, ec);
    return ec ? 0 : n;
  };
  if (!whole && journal_started_ &&
      size(StateLog(dirs_)) <= size(StateFile(dirs_)) + kJournalSlack) {
    std::vector<std::pair<std::string, std::string>> items;
    items.reserve(new_items.size());
    for (const NewItem& n : new_items) items.emplace_back(n.group, n.item);
    return batch.Append(StateLog(dirs_), JournalRecord(next, touched_groups, items), error);
  }
  next.generation = next.generation + 1;
  if (!batch.Write(StateFile(dirs_), SerializeGroups(next), error) ||
      !batch.Write(StateLog(dirs_), JournalHeader(next.generation), error))
    return false;
  journal_started_ = true;
  return true;
}

bool Shell::RemoveGroup(std::string_view name) {
  const Group* g = groups_.Find(name);
  if (!g) {
    log_("no group \"" + Printable(name) + "\"");
    return false;
  }
  // The menu goes first, so no menu ever names a file that is gone.
  std::vector<std::filesystem::path> removed{dirs_.menus / MenuFileName(*g),
                                             dirs_.directories / DirectoryFileName(*g)};
  for (const Item& item : g->items)
    removed.push_back(dirs_.applications / DesktopFileName(*g, item));
  const std::string id = g->id;
  GroupList next = groups_;
  next.Remove(name);
  if (!Commit(next, {}, {}, removed)) return false;
  groups_ = std::move(next);
  menu_lines_.erase(id);
  for (auto it = current_.begin(); it != current_.end();) {
    it = it->second == id ? current_.erase(it) : std::next(it);
  }
  return true;
}

}  // namespace progman
