#include "tools/common/door_readers/text_files.h"

#include "base/caseless_name.h"
#include "platform/runtime.h"

namespace tools {

namespace {

TextFile File;
std::string Name;
DoorText Text;
bool Finished = false;

// Run by the run time, so that a fatal error of a read ends it as it would end the door.
void ReadText() {
    if (!TextOpen(File, Name)) {
        Finished = true;
        return;
    }
    Text.opened = true;
    while (!TextEof(File)) {
        if (Text.lines.size() == MostLines) {
            Text.truncated = true;
            break;
        }
        ShortString<WideLine> field;
        TextReadLine(File, field);
        DoorLine line;
        line.number = Text.lines.size() + 1;
        line.text.assign(field.View());
        // A field filled to the brim may have lost the rest of its line.
        line.overlong = field.Length() == WideLine;
        if (Text.bareLineFeed == 0 && line.text.find('\n') != std::string::npos)
            Text.bareLineFeed = line.number;
        Text.lines.push_back(std::move(line));
    }
    TextClose(File);
    Finished = true;
}

DoorBytes Bytes;

void ReadBytes() {
    if (!TextOpen(File, Name)) {
        Finished = true;
        return;
    }
    Bytes.opened = true;
    while (!TextEof(File)) {
        if (Bytes.bytes.size() == MostBytes) {
            Bytes.truncated = true;
            break;
        }
        Bytes.bytes += static_cast<char>(TextReadByte(File));
    }
    TextClose(File);
    Finished = true;
}

// Runs a reader as the run time runs the program; false when a fatal error ended it.
bool RunReader(const std::string& name, void (*reader)()) {
    Name = name;
    Finished = false;
    RunProgram(reader);
    if (!Finished) TextClose(File);
    return Finished;
}

}  // namespace

DoorText ReadDoorText(const std::string& name) {
    Text = DoorText();
    Text.readError = !RunReader(name, ReadText);
    return std::move(Text);
}

DoorBytes ReadDoorBytes(const std::string& name) {
    Bytes = DoorBytes();
    Bytes.readError = !RunReader(name, ReadBytes);
    return std::move(Bytes);
}

bool DoorOpens(const std::string& name) {
    if (!TextOpen(File, name)) return false;
    TextClose(File);
    return true;
}

std::string DirectorySpelling(const std::string& name) {
    return base::FindCaseless(".", name);
}

}  // namespace tools
