// The lower half of the diphone synthesizer: its two folders, the diphone index and sample
// file, and the one output buffer that collects samples until they are played. Used only
// by DiphoneSynth.cpp. Main thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace korali::diphone {

void setDatabaseName(const std::string& name);  // at most 8 characters are kept
std::string databaseName();

bool openDatabase();  // reads the folders, loads the index, opens the sample file
void closeDatabase();
std::string lettersFolder();  // ends with a separator once the database is open
std::string diphoneFolder();  // ends with a separator once the database is open

void setShortening(int cut, int minimum);

// The key as the index spells it: cut to 12 characters, in upper case.
std::string databaseKey(const std::string& key);

// Probing answers every question as usual but appends and plays nothing, so the units a
// text would join can be listed without sound.
void setProbing(bool on);

void allocateBuffer();
void releaseBuffer();
bool bufferAllocated();
void emptyBuffer();  // write offset back to just after the header

bool appendDiphone(const std::string& key, int mode, double factor);  // false: not in the index

// Where an entry cut short after `count` of its samples should end instead, so that it
// ends next to a zero crossing and not with a click: the count, moved to the sample nearest
// silence close before it (or a little after, within the entry's `available` samples).
std::size_t cutAtCrossing(const unsigned char* samples, std::size_t count, std::size_t available);
bool appendClip(const std::string& clipName);                        // false: missing or empty
void appendSilence(int samples);
void appendNoise();
void ensureRoom(std::size_t samples);
void flushBuffer();

// Sees every sound image (header and samples) just before it is played.
void setImageObserver(std::function<void(const unsigned char* image, std::size_t length)> observer);

}  // namespace korali::diphone
