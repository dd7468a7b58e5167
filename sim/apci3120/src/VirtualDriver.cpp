// The virtual driver's state and answers, behind the C library entry points of Interpose.c.
#include <apci3120sim/VirtualDriver.h>

#include "Boundary.h"
#include "LegModel.h"
#ifdef APCI3120SIM_PRELOAD
#include "Environment.h"
#endif

#include <legdrive/apci3120_driver.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace apci3120sim {
namespace {

constexpr std::string_view kProcRoot = "/proc/sys/apci3120";
constexpr std::string_view kDevRoot = "/dev/apci3120";
constexpr std::size_t kRecentRecords = 1024;

// Everything the driver remembers between calls. The functions outside the unnamed namespace lock
// `mutex` before they use it; Find, FindNode and Answer expect it locked already.
struct CState {
  std::mutex mutex;
  // Answer notifies after raising requestTotal, so that a thread woken in WaitForRequests can see
  // the request it waited for.
  std::condition_variable requestReceived;
  Layout layout = Layout::None;
  std::vector<CNode> nodes;
  int listingError = 0;
  std::array<std::uint32_t, 16> inputs{};
  std::deque<CReply> replies;
  CReply defaultReply;
  std::map<int, CNode> descriptors;  // node descriptors handed out, with the node each stands for
  // The records keep the most recent entries only, so that a long run stays in bounded memory.
  std::size_t recordLimit = kRecentRecords;
  std::deque<CRequest> requests;
  std::size_t requestTotal = 0;
  std::deque<COpen> opens;
  std::unique_ptr<CLegModel> legs;  // none: the inputs are the scripted codes alone

  CState() {
#ifdef APCI3120SIM_PRELOAD
    const CEnvironmentScript script = ReadEnvironment();
    layout = script.layout;
    nodes = script.nodes;
    inputs = script.inputs;
    if (script.legs) legs = std::make_unique<CLegModel>(*script.legs);
#endif
  }
};

// Never destroyed: a program's static objects (a global CGoughArt) close their descriptors after
// main returns, in any order with this library's own statics, and still reach the driver then. The
// state stays reachable from here, so LeakSanitizer does not count it as a leak.
CState& State() {
  // The first call builds the state, and the language makes other threads wait for it. In a
  // preload build the constructor takes the script from the environment, so the script is in place
  // before the first answer.
  static CState& state = *new CState;
  return state;
}

template <typename T>
void Keep(std::deque<T>& records, T record, std::size_t limit) {
  // The record goes in before the trim, so a limit of 0 keeps none, and with a limit of 3 a fourth
  // record pushes out the first.
  records.push_back(std::move(record));
  while (records.size() > limit) records.pop_front();
}

// What a card path names, in the layout at hand.
struct CFound {
  enum Kind { Missing, Directory, Node } kind = Missing;
  const CNode* node = nullptr;  // for a node, and for the directory of a node in the proc layout
};

bool HasProc(Layout layout) { return layout == Layout::Proc || layout == Layout::Both; }
bool HasDev(Layout layout) { return layout == Layout::Dev || layout == Layout::Both; }

// The part of `path` below `root` ("" for the root itself, with or without its slash).
bool Below(std::string_view path, std::string_view root, std::string_view& rest) {
  // substr stops at the end of a shorter path, which then differs from the root, so the cut in the
  // next line stays in range.
  if (path.substr(0, root.size()) != root) return false;
  rest = path.substr(root.size());
  if (rest.empty()) return true;
  // Refuses a longer name that starts like the root: /proc/sys/apci3120b leaves "b", not a slash.
  if (rest[0] != '/') return false;
  rest.remove_prefix(1);
  return true;
}

// The first node added under a name hides later ones of that name. The result points into
// state.nodes, which AddNode may move in memory, so it must not outlive the lock.
const CNode* FindNode(const CState& state, std::string_view name) {
  for (const CNode& node : state.nodes) {
    if (node.name == name) return &node;
  }
  return nullptr;
}

CFound Find(const CState& state, std::string_view path) {
  std::string_view rest;
  if (Below(path, kProcRoot, rest)) {
    if (!HasProc(state.layout)) return {};
    if (rest.empty()) return {CFound::Directory, nullptr};
    // "b/" gives the name "b" and below "/", the node's directory; "b/ctrl" gives the node itself;
    // "b/other" is Missing.
    const std::size_t slash = rest.find('/');
    const CNode* node = FindNode(state, rest.substr(0, slash));
    if (node == nullptr) return {};
    const std::string_view below = slash == std::string_view::npos ? "" : rest.substr(slash);
    if (below.empty() || below == "/") return {CFound::Directory, node};
    if (below == "/ctrl") return {CFound::Node, node};
    return {};
  }
  if (Below(path, kDevRoot, rest)) {
    if (!HasDev(state.layout)) return {};
    if (rest.empty()) return {CFound::Directory, nullptr};
    const CNode* node = FindNode(state, rest);
    if (node == nullptr) return {};
    return {CFound::Node, node};
  }
  return {};
}

// A regular file reports zeros for the device numbers. Such a node can still be opened, but Answer
// refuses its requests with ENOTTY.
apci3120sim_status StatusOf(const CNode& node) {
  if (node.kind == NodeKind::RegularFile) return {S_IFREG | 0644, 0, 0};
  return {S_IFCHR | 0660, node.major, node.minor};
}

// Lets a caller set errno and give the C result for failure in one expression; apci3120sim_list
// puts the same -1 in its count.
int Fail(int error) {
  errno = error;
  return -1;
}

// Words of a block as the program sent it.
std::vector<std::uint32_t> Words(const void* block, std::size_t count) {
  std::vector<std::uint32_t> words(count);
  std::memcpy(words.data(), block, count * sizeof(std::uint32_t));
  return words;
}

// Handles a request from check to record, with the mutex held and `fd` known to state.descriptors.
// The order matters: the request is copied while the block still holds it, and a reply leaves the
// queue only after the checks, so a refused request does not shift the script.
int Answer(CState& state, int fd, unsigned long number, void* block) {
  CRequest request;
  request.number = number;
  request.fd = fd;
  request.time = std::chrono::steady_clock::now();
  // Meant to run once, on the way out, because it moves `request` away. The total rises even when
  // the limit keeps no record.
  auto record = [&](int result) {
    Keep(state.requests, std::move(request), state.recordLimit);
    ++state.requestTotal;
    state.requestReceived.notify_all();
    return result;
  };

  const CNode& node = state.descriptors.at(fd);
  if (node.kind != NodeKind::CharacterDevice) return record(Fail(ENOTTY));
  if (number != APCI3120_READ_ANALOG_INPUTS && number != APCI3120_WRITE_ANALOG_OUTPUTS) {
    return record(Fail(ENOTTY));
  }
  if (block == nullptr) return record(Fail(EFAULT));

  if (number == APCI3120_READ_ANALOG_INPUTS) {
    // Only the first word is read until the count is known to be at most 16, since the count sets
    // how many words are copied.
    std::uint32_t count;
    std::memcpy(&count, block, sizeof count);
    // The block runs over count channels, gains and polarities, then the conversion time.
    if (count > 16) {
      request.block = Words(block, 1);
      return record(2);
    }
    // 3 channels make 11 words: 1 for the count, 9 for channels, gains and polarities, 1 for the
    // conversion time.
    request.block = Words(block, 3 * count + 2);
  } else {
    request.block = Words(block, sizeof(apci3120_write_block) / sizeof(std::uint32_t));
  }

  // A copy, as pop_front destroys the queued reply while its result and codes are still needed
  // below. Reads and writes share the one queue.
  CReply reply = state.defaultReply;
  if (!state.replies.empty()) {
    reply = state.replies.front();
    state.replies.pop_front();
  }
  if (number == APCI3120_READ_ANALOG_INPUTS) {
    // The legs put their codes over this copy, so the scripted inputs stay as they were set.
    std::array<std::uint32_t, 16> codes = reply.codes ? *reply.codes : state.inputs;
    // The legs' time passes with every read, refused ones too; codes scripted in the reply win.
    if (state.legs) state.legs->Advance();
    if (state.legs && !reply.codes) state.legs->Sense(codes);
    // The codes replace the start of the request itself, all 16 words even when fewer channels
    // were asked, so the block must hold at least that many.
    if (reply.result == 0) std::memcpy(block, codes.data(), sizeof codes);
  } else if (state.legs && reply.result == 0) {
    const auto* written = static_cast<const apci3120_write_block*>(block);
    state.legs->Write(written->first_channel, written->channel_count, written->values);
  }
  // errno is set for -1 alone; another result, such as the 2 for too many channels, reaches the
  // caller as it stands.
  if (reply.result == -1) errno = reply.error;
  return record(reply.result);
}

}  // namespace

// Clears the script, the records and the legs, but not the descriptors: each has its own copy of
// its node and is answered until it is closed. Request counts start again from 0.
void Reset() {
  CState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.layout = Layout::None;
  state.nodes.clear();
  state.listingError = 0;
  state.inputs.fill(0);
  state.replies.clear();
  state.defaultReply = CReply{};
  state.recordLimit = kRecentRecords;
  state.requests.clear();
  state.requestTotal = 0;
  state.opens.clear();
  state.legs.reset();
}

void SetLegs(const CLegSettings& settings) {
  CState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.legs = std::make_unique<CLegModel>(settings);
}

CLegState LegState() {
  CState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.legs ? state.legs->State() : CLegState{};
}

void KeepRecords(std::size_t count) {
  CState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.recordLimit = count;
  while (state.requests.size() > count) state.requests.pop_front();
  while (state.opens.size() > count) state.opens.pop_front();
}

void SetLayout(Layout layout) {
  CState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.layout = layout;
}

void AddNode(const CNode& node) {
  CState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.nodes.push_back(node);
}

// Applies to directories that exist, a root or a node's own; 0 lets the listing succeed.
void SetListingError(int error) {
  CState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.listingError = error;
}

void SetInputCodes(const std::array<std::uint32_t, 16>& codes) {
  CState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.inputs = codes;
}

void QueueReplies(const std::vector<CReply>& replies) {
  CState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.replies.insert(state.replies.end(), replies.begin(), replies.end());
}

void SetDefaultReply(const CReply& reply) {
  CState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.defaultReply = reply;
}

std::vector<CRequest> Requests() {
  CState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return {state.requests.begin(), state.requests.end()};
}

// Counts the requests since the last Reset, including those already dropped from the records.
std::size_t RequestCount() {
  CState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.requestTotal;
}

// Returns at once, with true, if the total has already reached `count`. Otherwise it sleeps with
// the mutex released, so that requests can come in, and gives false if the timeout ends first.
bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) {
  CState& state = State();
  std::unique_lock<std::mutex> lock(state.mutex);
  return state.requestReceived.wait_for(lock, timeout, [&] { return state.requestTotal >= count; });
}

std::vector<COpen> Opens() {
  CState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return {state.opens.begin(), state.opens.end()};
}

std::vector<int> OpenDescriptors() {
  CState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  std::vector<int> fds;
  for (const auto& entry : state.descriptors) fds.push_back(entry.first);
  return fds;
}

}  // namespace apci3120sim

using namespace apci3120sim;

// No exception may leave these: their callers are C.

extern "C" int apci3120sim_is_card_path(const char* path) {
  if (path == nullptr) return 0;
  std::string_view rest;
  return Below(path, kProcRoot, rest) || Below(path, kDevRoot, rest);
}

extern "C" int apci3120sim_stat(const char* path, apci3120sim_status* status) {
  CState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  const CFound found = Find(state, path);
  switch (found.kind) {
    case CFound::Directory:
      *status = {S_IFDIR | 0555, 0, 0};
      return 0;
    case CFound::Node:
      *status = StatusOf(*found.node);
      return 0;
    case CFound::Missing:
      break;
  }
  return Fail(ENOENT);
}

extern "C" int apci3120sim_open(const char* path, int flags) {
  try {
    CState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    COpen call{path, flags, -1, 0};
    // `error` is a copy, taken from errno before Keep can disturb it; Fail then puts it back as
    // the last step.
    auto record = [&](int fd, int error) {
      call.fd = fd;
      call.error = error;
      Keep(state.opens, call, state.recordLimit);
      return fd < 0 ? Fail(error) : fd;
    };
    const CFound found = Find(state, path);
    // Directories are there to be listed with scandir only.
    if (found.kind == CFound::Directory) return record(-1, ENOTSUP);
    if (found.kind == CFound::Missing) return record(-1, ENOENT);
    if (found.node->openError != 0) return record(-1, found.node->openError);
    // The node's descriptor is a real one, of /dev/null (not a card path: the C library opens it).
    const int fd = ::open("/dev/null", O_RDWR | (flags & O_CLOEXEC));
    if (fd < 0) return record(-1, errno);
    // Storing the node by value keeps the descriptor valid after Reset or AddNode changes the
    // list.
    state.descriptors[fd] = *found.node;
    return record(fd, 0);
  } catch (...) {
    return Fail(ENOMEM);
  }
}

// The caller owns the calloc array and must free it. Null comes with a count of -1 and errno set.
// The names are views into state.nodes, hence the lock until they are copied.
extern "C" apci3120sim_entry* apci3120sim_list(const char* dir, int* count) {
  CState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  const CFound found = Find(state, dir);
  if (found.kind == CFound::Missing) {
    *count = Fail(ENOENT);
    return nullptr;
  }
  if (found.kind == CFound::Node) {
    *count = Fail(ENOTDIR);
    return nullptr;
  }
  if (state.listingError != 0) {
    *count = Fail(state.listingError);
    return nullptr;
  }
  std::vector<std::string_view> names = {".", ".."};
  if (found.node != nullptr) {
    names.push_back("ctrl");
  } else {
    for (const CNode& node : state.nodes) names.push_back(node.name);
  }
  auto* entries = static_cast<apci3120sim_entry*>(std::calloc(names.size(), sizeof(apci3120sim_entry)));
  if (entries == nullptr) {
    *count = Fail(ENOMEM);
    return nullptr;
  }
  // calloc zeroed the entries and one character is held back, so a name that is too long is cut
  // but stays terminated.
  for (std::size_t i = 0; i < names.size(); ++i) {
    names[i].copy(entries[i].name, sizeof entries[i].name - 1);
  }
  *count = static_cast<int>(names.size());
  return entries;
}

// With `handled` 0 the descriptor is not the driver's: the 0 returned then says nothing and
// `status` is not filled.
extern "C" int apci3120sim_fstat(int fd, apci3120sim_status* status, int* handled) {
  CState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  const auto entry = state.descriptors.find(fd);
  *handled = entry != state.descriptors.end();
  if (!*handled) return 0;
  if (entry->second.fstatError != 0) return Fail(entry->second.fstatError);
  *status = StatusOf(entry->second);
  return 0;
}

// The lookup and the answer share one lock, so a close in another thread cannot remove the
// descriptor between them. An exception on the way becomes ENOMEM.
extern "C" int apci3120sim_ioctl(int fd, unsigned long request, void* block, int* handled) {
  try {
    CState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    *handled = state.descriptors.count(fd) != 0;
    if (!*handled) return 0;
    return Answer(state, fd, request, block);
  } catch (...) {
    return Fail(ENOMEM);
  }
}

extern "C" int apci3120sim_close(int fd, int* handled) {
  {
    // Erasing first means that the nested close finds no entry and cannot come round again. It
    // also keeps a number reused by another thread's open from losing its new entry.
    CState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    *handled = state.descriptors.erase(fd) != 0;
  }
  // Outside the lock: this close comes back through the entry point, now as an ordinary descriptor.
  return *handled ? ::close(fd) : 0;
}
