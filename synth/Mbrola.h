/* The synthesizer's C interface, exported by libmbrola.so. Input is phoneme lines written
 * with write_MBR (or phones from a parser set with setParser_MBR); output is 16-bit mono
 * samples read with read_MBR at the database's rate (16000 Hz for br4) or the rate set
 * with setFreq_MBR. Functions that can fail return a negative error code, -MBR_ERROR_*,
 * and leave the code and a text for lastError_MBR and lastErrorStr_MBR: the reason, in
 * Portuguese and UTF-8, for the user to read.
 * A line is "name duration [position hz]...": duration in ms (0 to 10000), each pitch point
 * a position in percent of the phone (0 to 100) and a pitch (above 0, up to 2000 Hz); pitches
 * below 40 Hz or above 800 Hz are spoken as 40 or 800 Hz, without an error. ";" starts a
 * comment, "#" alone flushes.
 * One synthesizer per process; calls come from one thread at a time. */
#ifndef KORALI_SYNTH_MBROLA_H
#define KORALI_SYNTH_MBROLA_H

#ifdef __cplusplus
extern "C" {
#endif

/* Windows: exported from mbrola.dll with the standard calling convention of its libraries,
 * under the plain names (the DLL is linked with --kill-at). */
#if defined(_WIN32)
#define MBR_EXPORT __declspec(dllexport)
#define MBR_CALL __stdcall
#elif defined(__GNUC__)
#define MBR_EXPORT __attribute__((visibility("default")))
#define MBR_CALL
#else
#define MBR_EXPORT
#define MBR_CALL
#endif

enum {
  MBR_ERROR_NONE = 0,
  MBR_ERROR_NO_DATABASE = 1,     /* not initialised, or the database file cannot be opened */
  MBR_ERROR_BAD_DATABASE = 2,    /* the file is not a database or contradicts itself */
  MBR_ERROR_UNKNOWN_PHONEME = 3,
  MBR_ERROR_MISSING_DIPHONE = 4, /* only while setNoError_MBR is 0 */
  MBR_ERROR_BAD_LINE = 5,        /* a line that is not "name duration [position hz]..." */
  MBR_ERROR_LINE_TOO_LONG = 6,
  MBR_ERROR_BAD_ARGUMENT = 7,
  MBR_ERROR_OUTPUT_FULL = 8,     /* minutes of sound written and not read: read before writing more */
  MBR_ERROR_NO_MEMORY = 9
};

/* Sample encodings of readtype_MBR. */
enum { MBR_LIN16 = 0, MBR_LIN8 = 1, MBR_ULAW = 2, MBR_ALAW = 3 };

#define MBR_MAX_LINE 4096 /* bytes of one input line, its LF or CR LF and its comment excluded */

/* A phone built by the caller, for a parser set with setParser_MBR. */
typedef struct MbrPhone MbrPhone;
/* Gives the next phone (returns 1 and sets *phone; the caller keeps ownership), 0 when it has
 * none for now, -1 to flush. */
typedef int (*MbrPhoneSource)(void* context, MbrPhone** phone);

MBR_EXPORT int MBR_CALL init_MBR(const char* database);
/* renames: "old new ..." pairs, the phoneme old is read as new only; clones: "old new ..."
 * pairs, new is read as another name of old. Either may be null or empty. */
MBR_EXPORT int MBR_CALL init_rename_MBR(const char* database, const char* renames, const char* clones);
MBR_EXPORT int MBR_CALL write_MBR(const char* text);
MBR_EXPORT int MBR_CALL flush_MBR(void);
MBR_EXPORT int MBR_CALL read_MBR(short* buffer, int count);
MBR_EXPORT int MBR_CALL readtype_MBR(void* buffer, int count, int type);
MBR_EXPORT void MBR_CALL close_MBR(void);
MBR_EXPORT int MBR_CALL reset_MBR(void);
MBR_EXPORT int MBR_CALL lastError_MBR(void);
MBR_EXPORT int MBR_CALL lastErrorStr_MBR(char* buffer, int size);
/* Non-zero: a missing diphone is rendered as silence instead of being an error. */
MBR_EXPORT void MBR_CALL setNoError_MBR(int noError);
MBR_EXPORT int MBR_CALL getNoError_MBR(void);
MBR_EXPORT void MBR_CALL setFreq_MBR(int hz);
MBR_EXPORT int MBR_CALL getFreq_MBR(void);
MBR_EXPORT void MBR_CALL setVolumeRatio_MBR(float ratio);
MBR_EXPORT float MBR_CALL getVolumeRatio_MBR(void);
MBR_EXPORT int MBR_CALL getVersion_MBR(char* buffer, int size);
/* Line `index` (from 0) of the database's description; -1 past the last line. */
MBR_EXPORT int MBR_CALL getDatabaseInfo_MBR(char* buffer, int size, int index);
/* A null source goes back to write_MBR's lines. */
MBR_EXPORT void MBR_CALL setParser_MBR(MbrPhoneSource source, void* context);
MBR_EXPORT MbrPhone* MBR_CALL init_Phone(const char* name, float durationMs);
MBR_EXPORT void MBR_CALL reset_Phone(MbrPhone* phone);
MBR_EXPORT void MBR_CALL close_Phone(MbrPhone* phone);
MBR_EXPORT int MBR_CALL appendf0_Phone(MbrPhone* phone, float position, float hz);

#ifdef __cplusplus
}
#endif

#endif
