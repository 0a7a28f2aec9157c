// The user buffer: ten numbered text slots, "0" to "9", kept as REG_SZ values of the key
// "UserBuffer". The document window's key combinations and the dialog read and write them
// here directly, with no copy held in memory.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

constexpr const char* kUserBufferKey = "Software\\Varmund\\KLV\\UserBuffer";
constexpr int kUserBufferSlots = 10;

// The slot a value name or a slot character stands for (0 to 9), -1 for anything else
// ("10", " 1", "a", "").
int UserBufferSlotOfName(std::string_view Name);

// The slot's text; empty when the key or value is missing, cannot be read or is not text.
// A text stops at its first NUL byte. Slot: '0' to '9'; any other character reads empty.
std::string ReadUserBufferSlot(char Slot);
// Stores the text (empty is a valid slot), creating the key when missing; false when the
// key cannot be opened or the slot is not '0' to '9' (nothing is stored then). A text
// stops at its first NUL byte.
bool WriteUserBufferSlot(char Slot, std::string_view Text);

// Every text value of the key in the registry's order (name, text); empty when the key is
// missing.
std::vector<std::pair<std::string, std::string>> ReadUserBufferValues();
// The ten fields' texts from the key's values: a value named as a slot fills that slot,
// other values are ignored.
std::array<std::string, kUserBufferSlots> UserBufferFields(
    const std::vector<std::pair<std::string, std::string>>& Values);
// Writes all ten slots, empty ones included; false when the key cannot be opened.
bool WriteUserBufferFields(const std::array<std::string, kUserBufferSlots>& Fields);
