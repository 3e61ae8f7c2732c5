// The cells of the record kinds in the text export's parameter table: a row
// of the cell table per kind of the standard shapes (governing box or flag,
// power-method gate, segment, channel flag set and range, header form, status
// source) and writers of their own for the kinds whose cells differ. Every
// record writes exactly the columns its header group names: an empty cell
// where it lacks a channel, never a neighbour's value.
#pragma once

#include <cstdint>
#include <string>

#include "app/export/row_builder.h"
#include "app/export/text_export.h"

namespace ks::exporting {

// Registers the cell writers of every kind that gives cells, and the
// waveform and event tables.
void RegisterRecordCells(ExportWriters& writers);

// The status cell of a status word for an instrument of type '5': "(U OL)\t"
// with the marks of the word, "OK\t" for a word without any; a lone tab for
// other instruments, whose words are not read.
std::string StatusCellOf(uint32_t status, char tipo);
void AppendStatusCell(std::string& out, uint32_t status, char tipo);

// The power method the header names its power groups by.
enum class PowerMethod : uint8_t { Default, Classic, Ieee, Unknown };
PowerMethod MethodOf(const ExportSnapshot& job);

}  // namespace ks::exporting
