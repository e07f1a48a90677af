#include "common/text_file.h"

bool OpenText(TextFile& text, const SysName& name) {
  text.file = OpenInput(name);
  text.at_end = false;
  return text.file != nullptr;
}

LineRead ReadLine(TextFile& text, char* line, int limit) {
  int length = 0;
  while (length < limit - 1 && !text.at_end) {
    const int c = ReadByte(text.file);
    if (c < 0) {
      if (ReadFailed(text.file)) return LineRead::kReadError;
      text.at_end = true;
    } else if (c == 0x1A) {
      text.at_end = true;
    } else if (c != 0x0D) {
      line[length++] = static_cast<char>(c);
      if (c == '\n') break;
    }
  }
  line[length] = '\0';
  return length == 0 ? LineRead::kEnd : LineRead::kLine;
}

void CloseText(TextFile& text) {
  Close(text.file);
  text.file = nullptr;
}
