/*
 * Deletes private groups and contacts from the store and keeps the selection scratch files in
 * step. DeletePrivateGroup works at once on the calling thread. StartDeleteContacts reads the
 * progress total, gives up the scratch entries of the chosen keys and hands a heap
 * DeleteContactsJob to DeleteContactsThreadProc on a new thread. From then on the worker owns the
 * job and frees it on each of its exits. It reaches the window only through DeleteHost calls
 * queued with CallAfter, or waited for with CallAndWaitFor for message boxes, and it queues the
 * reset of g_bWorkerBusy after them.
 */
#include "core/destinations/delete_contacts.h"

#include <algorithm>

#include "common/ui/dispatch.h"
#include "core/destinations/scratch_file.h"
#include "core/window/viewer_session.h"
#include "platform/msgbox.h"
#include "platform/profile.h"

namespace lst::destinations {
namespace {

using namespace scratch_keys;

// Writes one key of a section in the scratch file; the write's result is not checked.
void Put(const std::string& file, const std::string& section, const char* key,
         const char* value) {
  WritePrivateProfileString(section.c_str(), key, value, file.c_str());
}

using core::g_bWorkerBusy;

// The worker's ends: everything on the UI thread, in order, then the job goes.
void EndWorker(DeleteContactsJob* job, bool reload, bool rebuild) {
  // The host pointer is copied out first because the queued closure outlives the job, which is
  // deleted just below.
  DeleteHost* host = job->host;
  // One closure keeps the UI-thread order: reload, close the progress dialog, refresh the
  // commands, then rebuild the destination lists.
  lst::ui::CallAfter([host, reload, rebuild] {
    if (reload) host->Reload();
    host->CloseProgress();
    host->RefreshCommandState();
    if (rebuild) host->RebuildDestinationLists();
  });
  delete job;
  // Queued after the window's closure, and only after the job has been freed.
  lst::ui::CallAfter([] { g_bWorkerBusy = 0; });
}

// Runs the host's message box on the UI thread and blocks the worker until the box's result comes
// back.
int Ask(DeleteHost* host, unsigned text, UINT flags) {
  return lst::ui::CallAndWaitFor([&] { return host->Message(text, flags); });
}

}  // namespace

// Only the first two "%d" are replaced, in order; "%%" gives "%" and any other "%" sequence or a
// trailing "%" is copied as is. Example: "%d of %d" with 3 and 10 gives "3 of 10", while a third
// "%d" stays literal.
std::string FormatTwoNumbers(const std::string& format, int first, int second) {
  std::string out;
  int placed = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (format[i + 1] == 'd' && placed < 2) {
        out += std::to_string(placed++ == 0 ? first : second);
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

bool ContactDeleter::DeletePrivateGroup(int32_t groupKey, ContactClipboard& clip) {
  StoreSession s;
  if (!s.Load(folder_, owner_, message_)) return false;
  // Binds these functions by name from the store library; a failed bind shows message 350.
  if (!s.Bind("DeleteGroup Open Close GetContactCount GetFirstContact")) {
    message_(350, MB_ICONERROR);
    return false;
  }
  if (!s.OpenFile(149, 'w')) {
    message_(344, MB_ICONERROR);
    return false;
  }
  // The store is closed and the clipboard emptied whatever the delete returned.
  int32_t r = s.DeleteGroup(groupKey);
  s.Close();
  clip.Clear();
  if (r != store::kDone) {  // the group is still on disk: keep its node and entries
    message_(344, MB_ICONERROR);
    return false;
  }
  // Only reached on kDone; the group's scratch entries are released under the book name of text
  // 59.
  LetGoOfGroup(s.lang->Text(nullptr, 59), groupKey);
  return true;
}

// Resets the first groups-scratch entry with this book and key to image 4 with both selected flags
// at 0. If one was found, every contacts entry of that group loses its group key (0) and its group
// name (a single space). If the language module is missing the format is empty, and SectionName
// then just appends the index.
void ContactDeleter::LetGoOfGroup(const std::string& privateBook, int32_t groupKey) {
  core::LangModule lang(folder_);
  std::string format = lang.ok() ? lang.Text(nullptr, 243) : std::string();
  std::string groups = SelectionScratchFile::GroupsPath();
  std::string contacts = SelectionScratchFile::ContactsPath();
  if (groups.empty() || contacts.empty()) return;
  bool found = false;
  {
    ProfileSnapshot snap(groups.c_str());
    // Stops at the first match, so at most one group entry changes.
    for (int i = 0; i < state_.m_nGroupSelEntryCount && !found; ++i) {
      std::string s = SectionName(format, i);
      if (snap.Get(s.c_str(), kAddressBook) != privateBook ||
          snap.GetInt(s.c_str(), kGroupKey) != groupKey)
        continue;
      Put(groups, s, kImage, "4");
      Put(groups, s, kFaxSelected, "0");
      Put(groups, s, kMailSelected, "0");
      found = true;
    }
  }
  if (!found) return;
  ProfileSnapshot snap(contacts.c_str());
  for (int i = 0; i < state_.m_nSelEntryCount; ++i) {
    std::string s = SectionName(format, i);
    if (snap.Get(s.c_str(), kAddressBook) != privateBook ||
        snap.GetInt(s.c_str(), kGroupKey) != groupKey)
      continue;
    Put(contacts, s, kGroupKey, "0");
    Put(contacts, s, kGroupName, " ");
  }
}

// Collects the matches from a snapshot first, then writes. A match is a live entry of bookName
// whose contact id is one of keys. Each match lowers the selected-contact and destination counts,
// loses its section and, if it had a group, has that group's choice recomputed.
void ContactDeleter::GiveUpSelections(const std::string& bookName,
                                      const std::vector<int32_t>& keys) {
  core::LangModule lang(folder_);
  if (!lang.ok()) return;
  std::string format = lang.Text(nullptr, 243);
  std::string privateBook = lang.Text(nullptr, 59);
  std::string contacts = SelectionScratchFile::ContactsPath();
  struct Hit {
    std::string section;
    int image;
    int32_t groupKey;
  };
  std::vector<Hit> hits;
  {
    ProfileSnapshot snap(contacts.c_str());
    for (int i = 0; i < state_.m_nSelEntryCount; ++i) {
      std::string s = SectionName(format, i);
      if (snap.Get(s.c_str(), kAddressBook) != bookName || snap.GetInt(s.c_str(), kRemoval) == 1)
        continue;
      int32_t key = snap.GetInt(s.c_str(), kContactId);
      if (std::find(keys.begin(), keys.end(), key) == keys.end()) continue;
      hits.push_back({s, snap.GetInt(s.c_str(), kImage), snap.GetInt(s.c_str(), kGroupKey)});
    }
  }
  SelectionKeeper keeper(folder_, state_, owner_, help_);
  for (const Hit& h : hits) {
    --state_.g_nSelectedContactCount;
    state_.LowerFor(h.image);
    Put(contacts, h.section, kRemoval, "1");
    // A null key and value delete the whole section, so the removal mark written just before goes
    // with it.
    WritePrivateProfileString(h.section.c_str(), nullptr, nullptr, contacts.c_str());
    if (h.groupKey == 0) continue;
    // Recomputed after the section is gone, so the deleted contact no longer counts toward the
    // group's choice.
    if (int drop = keeper.ComputeGroupSelectionImage(privateBook, h.groupKey); drop != 0) {
      keeper.UpdateGroupScratchEntries(privateBook, h.groupKey, drop);
      // Cleared again after UpdateGroupScratchEntries has set it.
      state_.m_bGroupSelectionTouched = 0;
    }
  }
}

DeleteContactsJob* ContactDeleter::StartDeleteContacts(const DeleteRequest& req,
                                                       ContactClipboard& clip,
                                                       std::atomic<uint8_t>* cancel,
                                                       DeleteHost* host, std::thread& worker) {
  // Emptied before any check, so even a refused delete empties the clipboard.
  clip.Clear();
  bool find = req.node == NodeKind::FindBook || req.node == NodeKind::FindContacts;
  bool group = req.node == NodeKind::PrivateGroup;
  // Any other node kind returns null without a message.
  if (!find && !group && req.node != NodeKind::PrivateBook &&
      req.node != NodeKind::PrivateContacts)
    return nullptr;
  StoreSession s;
  if (!s.Load(folder_, owner_, message_)) return nullptr;
  if (!s.Bind("DeleteGroup Open Close GetContactCount GetFirstContact")) {
    message_(350, MB_ICONERROR);
    return nullptr;
  }
  auto* job = new DeleteContactsJob;
  job->keys = req.selectedKeys;
  job->groupKey = group ? req.groupKey : 0;
  job->bookKind = find ? 4 : 0;
  job->listRows = req.listRows;
  job->cancel = cancel;
  job->host = host;
  job->folder = folder_;
  // The file is opened read-only just for the total: 149 for a group, 156 for find results, 148
  // for the private book.
  if (!s.OpenFile(group ? 149 : find ? 156 : 148, 'r')) {
    message_(344, MB_ICONERROR);
    delete job;
    return nullptr;
  }
  // For a group, GetFirstContact's return is taken as the member count.
  job->total = group ? s.GetFirstContact(req.groupKey) : s.GetContactCount();
  s.Close();
  // Released before the worker starts (text 63 for find results, 59 otherwise), so the entries
  // stay gone even if the worker fails or is cancelled.
  GiveUpSelections(s.lang->Text(nullptr, find ? 63 : 59), job->keys);
  worker = std::thread(DeleteContactsThreadProc, job);
  return job;
}

int DeleteContactsThreadProc(DeleteContactsJob* job) {
  DeleteHost* host = job->host;
  StoreSession s;
  Messenger message = [host](unsigned text, UINT flags) { return Ask(host, text, flags); };
  // Loads its own store session with no owner window; every message goes through Ask.
  if (!s.Load(job->folder, nullptr, message)) {
    EndWorker(job, false, false);
    return 0;
  }
  if (!s.Bind("DeleteFromGroup DeleteContact Open Close")) {
    message(350, MB_ICONERROR);
    EndWorker(job, false, false);
    return 0;
  }
  std::string progress = s.lang->Text(nullptr, 168);
  // Sorting makes the deletions run in ascending key order, not list order.
  std::sort(job->keys.begin(), job->keys.end());
  int handled = 0;
  // Checked only after a key is finished, so the key in progress is still deleted. Only the exact
  // value 1 counts.
  auto cancelled = [&] { return job->cancel != nullptr && job->cancel->load() == 1; };
  auto show = [&](int total) {
    std::string text = FormatTwoNumbers(progress, handled, total);
    lst::ui::CallAfter([host, text] { host->SetProgressText(text); });
  };
  // A failure closes the progress dialog, shows 344, refreshes the commands, frees the job and
  // clears the busy flag. It neither reloads nor rebuilds, and it returns 0 like success.
  auto fail = [&] {
    lst::ui::CallAfter([host] { host->CloseProgress(); });
    message(344, MB_ICONERROR);
    lst::ui::CallAfter([host] { host->RefreshCommandState(); });
    delete job;
    lst::ui::CallAfter([] { g_bWorkerBusy = 0; });
    return 0;
  };
  // A book delete opens and closes the file once per key; for the private book the key is also
  // removed from the groups file 149.
  if (job->groupKey == 0) {
    unsigned file = job->bookKind == 4 ? 156 : 148;
    for (job->cursor = 0; job->cursor < job->keys.size(); ++job->cursor) {
      int32_t key = job->keys[job->cursor];
      if (!s.OpenFile(file, 'w')) return fail();
      s.DeleteContact(0, key);
      s.Close();
      if (job->bookKind == 0) {
        if (!s.OpenFile(149, 'w')) return fail();
        s.DeleteFromGroup(key);
        s.Close();
      }
      if (cancelled()) {
        EndWorker(job, true, false);
        return 1;
      }
      ++handled;
      // A book's progress text totals listRows; a group's totals job->total.
      show(job->listRows);
    }
  } else {
    // A group delete keeps one write session on 149, closing and reopening it after each key.
    if (!s.OpenFile(149, 'w')) return fail();
    for (job->cursor = 0; job->cursor < job->keys.size(); ++job->cursor) {
      s.DeleteContact(job->groupKey, job->keys[job->cursor]);
      if (cancelled()) {
        s.Close();
        EndWorker(job, true, false);
        return 1;
      }
      ++handled;
      show(job->total);
      s.Close();
      if (!s.OpenFile(149, 'w')) return fail();
    }
    s.Close();
  }
  // Success both reloads and rebuilds; a cancel only reloads.
  EndWorker(job, true, true);
  return 0;
}

}  // namespace lst::destinations
