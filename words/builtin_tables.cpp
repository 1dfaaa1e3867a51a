/*
 * Holds the five tables of builtin words as compile-time arrays and exposes each as a WordTable
 * span, so users share the data without copying it. Dictionary::Build walks the spans from
 * procedures to variables and enters the words with the case mode of their category, while
 * ListWords prints one span as wrapped lines. An entry's spelling is both the listing text and, in
 * mixed case, the form a look-up yields, so editing it changes both.
 */
#include "words/builtin_tables.h"

#include <array>

#include <ostream>

namespace korva {

namespace {

// Each table keeps the order and the irregular letter case of its listing: the listings
// and the filling of the dictionary both depend on them, so nothing here is ever sorted.
// clang-format off
constexpr std::array<std::string_view, 138> kProcedures = {
    "Append", "Arc", "Assign", "AssignCrt", "Bar", "Bar3D", "BlockRead", "Blockwrite", "ChDir",
    "Circle", "ClearDevice", "ClearViewPort", "Close", "CloseGraph", "ClrEol", "ClrScr", "Dec",
    "Delay", "Delete", "DelLine", "DetectGraph", "Dispose", "DrawPoly", "Ellipse", "Erase",
    "Exec", "Exit", "FillChar", "FillEllipse", "FillPoly", "FindFirst", "FindNext", "FloodFill",
    "Flush", "FreeMem", "FSplit", "GetArcCoords", "GetAspectRatio", "GetCBreak", "GetDate",
    "GetDefaultPalette", "GetDir", "GetFAttr", "GetFillSettings", "GetFTime", "GetImage",
    "GetIntVec", "GetLineSettings", "GetMem", "GetPalette", "GetTextSettings", "GetTime",
    "GetVerify", "GetViewSettings", "GotoXY", "Halt", "HighVideo", "Inc", "InitGraph", "Insert",
    "InsLine", "Intr", "Keep", "Line", "LineRel", "LineTo", "LowVideo", "Mark", "MkDir", "Move",
    "MoveRel", "MoveTo", "MsDos", "New", "NormVideo", "NoSound", "OvrClearBuf", "OvrInit",
    "OvrInitEMS", "OvrSetBuf", "OvrSetRetry", "OutText", "OutTextXY", "PackTime", "PieSlice",
    "PutImage", "PutPixel", "Randomize", "Read", "ReadLn", "Rectangle", "Release", "Rename",
    "Reset", "RestoreCtrMode", "Rewrite", "RmDir", "RunError", "Sector", "Seek",
    "SetActivePage", "SetAllPalette", "SetAspectRatio", "SetBkColor", "SetCBreak", "SetColor",
    "SetDate", "SetFAttr", "SetFillPattern", "SetFillStyle", "SetFTime", "SetGraphBufSize",
    "SetGraphMode", "SetIntVec", "SetLineStyle", "SetPalette", "SetRGBPalette", "SetTextBuf",
    "SetTextJustify", "SetTextStyle", "SetTime", "SetUserCharSize", "SetVerify", "SetViewPort",
    "SetVisualPage", "SetWriteMode", "Sound", "Str", "SwapVectors", "TextBackground",
    "TextColor", "TextMode", "Truncate", "UnpackTime", "Val", "Window", "Write", "WriteLn"};
// GetDefaultPalette, MsDos, SetAspectRatio and Sound are procedures too. Functions are entered
// later, so their case decides: with Function upper and Procedure lower, "sound" becomes "SOUND".
// The number in the type must follow the list: too many entries do not compile, but too few leave
// empty views at the end, which AddWord skips and ListWords still separates with commas.
constexpr std::array<std::string_view, 85> kFunctions = {
    "Abs", "Addr", "ArcTan", "Chr", "Concat", "Copy", "Cos", "CSeg", "DiskFree", "DiskSize",
    "DosExitCode", "DosVersion", "DSeg", "EnvCount", "EnvStr", "EoF", "EoLn", "Exp", "FExpand",
    "FilePos", "FileSize", "Frac", "FSearch", "GetBkColor", "GetColor", "GetDefaultPalette",
    "GetDriverName", "GetEnv", "GetGraphMode", "GetMaxMode", "GetMaxX", "GetMaxY",
    "GetModeName", "GetPaletteSize", "GetPixel", "GetX", "GetY", "GraphErrorMsg", "GraphResult",
    "Hi", "ImageSize", "InstallUserDriver", "InstallUserFont", "Int", "IOResult", "KeyPressed",
    "Length", "Lo", "MaxAvail", "MemAvail", "MsDos", "Odd", "Ofs", "Ord", "OvrGetBuf",
    "OvrGetRetry", "ParamCount", "ParamStr", "Pi", "Pos", "Pred", "Ptr", "Random", "ReadKey",
    "Round", "SeekEof", "SeekEoLn", "Seg", "SetAspectRatio", "Sin", "SizeOf", "Sound", "SPtr",
    "Sqr", "Sqrt", "SSeg", "Succ", "Swap", "TextHeight", "TextWidth", "Trunc", "TypeOf",
    "UpCase", "WhereX", "WhereY"};
// Ptr and Seg are functions too, and the reserved case wins for them. A structure word such as
// Begin already has an index entry without a form, made by Clear; IndexNode fills in the form and
// leaves the mark alone.
constexpr std::array<std::string_view, 62> kReserved = {
    "Assembler", "Absolute", "And", "Array", "Asm", "Begin", "Case", "Const", "Constructor",
    "Destructor", "Div", "Do", "DownTo", "Else", "End", "External", "False", "Far", "For",
    "Forward", "Function", "Goto", "High", "If", "Implementation", "In", "InLine", "Interface",
    "Interrupt", "Label", "Low", "Mod", "Near", "Nil", "Not", "Object", "Of", "Offset", "Or",
    "Packed", "Private", "Procedure", "Program", "Ptr", "Record", "Repeat", "Seg", "Set", "ShL",
    "ShR", "Then", "To", "True", "Type", "Unit", "Until", "Uses", "Var", "Virtual", "While",
    "With", "XOr"};
// String and File stand here and not among the reserved words, so they follow the Type case.
constexpr std::array<std::string_view, 33> kTypes = {
    "ArcCoordsType", "Byte", "Boolean", "Char", "Comp", "DateTime", "Double", "DWord",
    "Extended", "File", "FileRec", "FillPatternType", "FillSettingsType", "Integer",
    "LineSettingsType", "LongInt", "OvrReadFunc", "PaletteType", "PointType", "QWord", "Real",
    "Registers", "SearchRec", "ShortInt", "Single", "String", "TByte", "Text", "TextBuf",
    "TextRec", "TextSettingsType", "ViewPortType", "Word"};
// Entered last, so a word added here overrides the same word in the other tables. A look-up gets
// only the word, not its meaning in the source: by default "x" yields "X" and "name" yields
// "Name", whatever they stand for.
constexpr std::array<std::string_view, 226> kVariables = {
    "AH", "AL", "AndPut", "AnyFile", "Archive", "ATT400", "ATT400C0", "ATT400C1", "ATT400C2",
    "ATT400C3", "ATT400Hi", "ATT400Med", "Attr", "AX", "BH", "BkSlashFill", "BL", "Black",
    "Blue", "BottomText", "BP", "Brown", "BX", "CenterLn", "CenterText", "CGA", "CGAC0",
    "CGAC1", "CGAC2", "CGAC3", "CGAHi", "CH", "CharSize", "CheckBreak", "CheckEOF", "CheckSnow",
    "CL", "Clip", "ClipOff", "ClipOn", "CloseDotFill", "Color", "Colors", "ComStr", "CopyPut",
    "CS", "CurrentDriver", "CX", "Cyan", "DarkGray", "DashedLn", "Day", "DefaultFont", "Detect",
    "DH", "DI", "Direction", "Directory", "DirectVideo", "DirStr", "DL", "DottedLn", "DS", "DX",
    "EGA", "EGA64", "EGA64Hi", "EGA64Lo", "EGABlack", "EGABlue", "EGABrown", "EGACyan",
    "EGADarkGray", "EGAGreen", "EGAHi", "EGALightBlue", "EGALightCyan", "EGALightGray",
    "EGALightGreen", "EGALightMagenta", "EGALightRed", "EGALo", "EGAMagenta", "EGAMono",
    "EGAMonoHi", "EGARed", "EGAWhite", "EGAYellow", "EmptyFill", "ErrorAddr", "ES", "ExitCode",
    "ExitProc", "ExtStr", "FAuxiliary", "FCarry", "FileMode", "Fill", "Flags", "FMClosed",
    "FMInOut", "FMInput", "FMOutput", "Font", "FOverflow", "FParity", "FSign", "FZero",
    "GothicFont", "GraphFreeMemPtr", "GraphGetMemPtr", "Green", "HatchFill", "HeapError",
    "HeapOrg", "HeapPtr", "HercMono", "HercMonoHi", "Hidden", "Horiz", "HorizDir", "Hour",
    "IBM8514", "IBM8514Hi", "IBM8514Lo", "InOutRes", "Input", "InterleaveFill", "LastMode",
    "LeftText", "LightBlue", "LightCyan", "LightGray", "LightGreen", "LightMagenta", "LightRed",
    "LineFill", "LineStyle", "Lst", "LtBkSlashFill", "LtSlashFill", "Magenta", "MaxColors",
    "MCGA", "MCGAC0", "MCGAC1", "MCGAC2", "MCGAC3", "MCGAHi", "MCGAMed", "Min", "Month", "Name",
    "NameStr", "NormalPut", "NormWidth", "NotPut", "OrPut", "Output", "OvrError", "OvrFileMode",
    "OvrIOError", "OvrLoadCount", "OvrNoEMSDriver", "OvrNoEMSMemory", "OvrNoMemory",
    "OvrNotFound", "OvrOk", "OvrReadBuf", "OvrResult", "OvrTrapCount", "PathStr", "Pattern",
    "PC3270", "PrefixSeg", "RandSeed", "ReadOnly", "Red", "RightText", "SansSerifFont", "Sec",
    "SI", "Size", "SlashFill", "SmallFont", "SolidFill", "SolidLn", "SP", "SS", "ST",
    "StackLimit", "SysFile", "Test8087", "TextAttr", "Thickness", "ThickWidth", "Time",
    "TopOff", "TopOn", "TopText", "TriplexFont", "UserBitLn", "UserCharSize", "UserFill",
    "Vert", "VertDir", "VGA", "VolumeID", "White", "WideDotFill", "WindMax", "WindMin", "X",
    "X1", "X2", "XEnd", "XHatchFill", "XORPut", "XStart", "Y", "Y1", "Y2", "Year", "Yellow",
    "YEnd", "YStart"};
// clang-format on

constexpr size_t kListingWidth = 79;
constexpr std::string_view kSeparator = ", ";

}  // namespace

// The extern declarations in the header give these const objects external linkage; without them
// they would be private to this file. constinit demands set-up at compile time, so static
// initializers elsewhere can use the tables in any order.
constinit const WordTable ProcedureWords{kProcedures};
constinit const WordTable FunctionWords{kFunctions};
constinit const WordTable ReservedWords{kReserved};
constinit const WordTable TypeWords{kTypes};
constinit const WordTable VariableWords{kVariables};

// Wraps by looking one entry ahead. In ProcedureWords, "Append, " to "ChDir, " make 74 characters;
// "Circle, " would bring 82, more than 79, so Circle starts the next line. An empty table gives
// two line ends and nothing else.
void ListWords(WordTable table, std::ostream& out) {
  out << "\r\n";
  size_t width = 0;
  for (size_t i = 0; i < table.size(); ++i) {
    out << table[i];
    width += table[i].size() + kSeparator.size();
    // Leaves before the separator and before table[i + 1], which would lie past the end for the
    // last entry.
    if (i + 1 == table.size()) break;
    // Written before the break is decided, so a wrapped line ends in a comma and a space, both
    // counted in its width.
    out << kSeparator;
    // The next entry's separator is counted even when that entry is the last and gets none.
    if (width + table[i + 1].size() + kSeparator.size() > kListingWidth) {
      out << "\r\n";
      // The next entry starts the new line unchecked; the limit holds because builtin entries have
      // at most 17 characters.
      width = 0;
    }
  }
  out << "\r\n";
}

}  // namespace korva
