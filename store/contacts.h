// Internal contact operations shared by the contact, group and search exports.
#pragma once
#include <cstdint>

#include "store/frame.h"

namespace lst::store {
// Takes the lowest free slot of the open contact file into header (Used and
// Count; the caller writes it).  The slot, or 0 (no language module), -3 (full),
// -10 (read failed).  A file shorter than the header first gets its header.
int32_t AllocateContactSlot(LangSession& lang, ContactFileHeader& header, const char* contactFile);

// Writes a newly taken slot: the record first, then the header, so that a failed
// write never leaves a slot marked used without its record.  1 or -9.
int32_t WriteTakenSlot(StoreStream& stream, int32_t key, const StoredContactRecord& record,
                       const ContactFileHeader& header);

// Adds contactKey to group groupKey of the group file groupFile (the stream is
// closed before).  1; 0 (the file does not open); -10; -12; -9.  The group file
// stays open.
int32_t AddMemberToGroupFile(LangSession& lang, int32_t contactKey, int32_t groupKey,
                             const char* groupFile);

// Writes 0 into the InGroup byte of the listed slots of the private contact
// file, opened for writing on the library's stream.  1; 0 (it does not open); -9.
int32_t ClearInGroupBytes(LangSession& lang, const int32_t* keys, int count);
}  // namespace lst::store
