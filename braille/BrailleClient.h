// The braille link: sends every changed console row to the local braille server over TCP,
// one CR LF line per row. One-way; main thread.
//
// The server is the program "tactimo" listening on the port, found among the running
// processes once the connection is made (a refused one never walks the list); its port is the
// setting BRAILLE / PORTA of the settings file (default 80), read when the link is opened.
#pragma once

#include <string_view>

namespace korali {

bool brailleLinkUp();

// Called when the console starts: connects already, and looks for the server in the
// background, so that the window's openBrailleLink need not wait for the process list.
void prepareBrailleLink();

// Tried when the console window is created; sets brailleLinkUp on success. No server is not
// reported. A server whose socket belongs to another user is left at once, before any row,
// and said once on standard error ("Braille recusado: ..."), never on the screen.
void openBrailleLink();

// Called before each changed row is mirrored. A link whose server has gone is closed, with
// the notice "Braille desligado"; a link that is down is tried again, at most once a second,
// and one that comes back after being lost says "Braille religado". So a restarted server
// gets the rows again.
void keepBrailleLink();

// Sends the text and CR LF in one send call; true when the call sent more than 0 bytes.
// A failed send closes the link; keepBrailleLink then tries it again.
bool sendBrailleLine(std::string_view text);

// Ends the link (brailleLinkUp false), for a program that is done with its console.
void closeBrailleLink();

// The port the link and the server use: BRAILLE / PORTA when it is a number from 1 to
// 65535, else 80.
int braillePort();

}  // namespace korali
