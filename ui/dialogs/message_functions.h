#pragma once
// The message functions of a program: texts by number, and the error, notice and
// question boxes through the program's dialog once it exists, through the system's
// message box (no caption) before.
#include <cstdint>

class TFormMsgDialog;

// The program's dialog; none until its owner builds it.
void SetMessageDialog(TFormMsgDialog* dialog);
TFormMsgDialog* MessageDialog();

const char16_t* MsgText(std::int32_t number);
std::uint8_t MsgCharset();
const char* MsgLanguageCode();
// No text: false. The dialog in the language's character set, else a system question
// box with No as its default button.
bool AskYesNo(const char16_t* text);
// No text: nothing.
void ShowErrorMessage(const char16_t* text);
void ShowInformationMessage(const char16_t* text);
void ShowWarningMessage(const char16_t* text);
void ShowErrorByNumber(std::int32_t number);
