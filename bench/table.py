#!/usr/bin/python3
"""The closing table of `make bench`: each figure of ours beside espeak-ng's in the same run, and the ratio.

usage: bench/table.py BUILD RESULTS
RESULTS is the folder where `make bench` left each benchmark program's JSON (NAME.json) and the
start-up figures of bench/startup/compare.sh (startup.txt, its `figure` lines). The other process
figures are measured here, with private settings, the headless console and the installed voices
of BUILD.
"""

import json
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time
import wave

LINE = 'Rede segura.'
# One of each kind of line the detector speaks.
REPORT = ['Detector de redes WIFI - v 1.0', 'Número de interfaces de rede: 1', 'Interface Intel Wi-Fi 6 AX201',
          'Rede principal: Profile Casa da Maria', 'Mac Address 00:1A:2B:3C:4D:5F', 'RSSI -63 dbm',
          'Interface: 0 com 3 redes', 'Rede 1', 'Rede segura', 'Rede aberta', 'Profile: Casa',
          'Nome: Biblioteca Municipal', 'Sinal: 48%', 'Algoritmos: RSNA_PSK CCMP', 'Fim da varredura de redes']


class Table:
    def __init__(self):
        self.rows = []

    def add(self, figure, ours, theirs=None, unit='ms'):
        """A row; ours and theirs are numbers or None where there is no figure."""
        self.rows.append((figure, ours, theirs, unit))

    def print(self):
        print('\n%-64s %18s %18s %8s' % ('figure', 'ours', 'espeak-ng', 'ratio'))
        print('-' * 111)
        for figure, ours, theirs, unit in self.rows:
            shown = lambda v: '–' if v is None else ('%.3g' % v if abs(v) < 100 else '%.0f' % v) + ' ' + unit
            ratio = '%.2f' % (ours / theirs) if ours is not None and theirs else '–'
            print('%-64s %18s %18s %8s' % (figure, shown(ours), shown(theirs), ratio))


def environment(build, work, **extra):
    os.makedirs(os.path.join(work, 'Korali'), exist_ok=True)
    with open(os.path.join(work, 'Korali', 'Korali.ini'), 'wb') as f:
        f.write(b'[TRADUTOR]\r\ndirLetras=c:\\lumira\\som\\letras\r\nDIRDIFONES=c:\\lumira\\som\\difones\r\n'
                b'[BRAILLE]\r\nPORTA=1\r\n')
    env = dict(os.environ, XDG_CONFIG_HOME=work, KORALI_DRIVE_C=os.path.join(build, 'share', 'korali'),
               KORALI_CONSOLE='headless', KORALI_AUDIO='null', KORALI_WLAN='none', LANG='C.UTF-8')
    env.update(extra)
    return env


def run(command, env, stdin=b''):
    subprocess.run(command, env=env, input=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)


def wall_ms(command, env, stdin=b''):
    start = time.perf_counter()
    run(command, env, stdin)
    return 1000 * (time.perf_counter() - start)


def cpu_s(command, env, stdin=b''):
    """The user and system CPU of the command, to the microsecond (time(1) counts hundredths)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(command, env=env, input=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime


def samples(path):
    with wave.open(path) as w:
        raw, width, rate = w.readframes(w.getnframes()), w.getsampwidth(), w.getframerate()
    values = [abs(int.from_bytes(raw[i:i + 2], 'little', signed=True)) for i in range(0, len(raw), 2)] \
        if width == 2 else [abs(b - 128) * 256 for b in raw]
    return values, rate


def leading_silence_ms(path):
    """The time before the first sample above 10 % of the peak."""
    values, rate = samples(path)
    peak = max(values, default=0)
    return next((1000 * i / rate for i, v in enumerate(values) if peak and v > peak / 10), None)


def json_benchmark(results, program, name):
    path = os.path.join(results, program + '.json')
    if not os.path.exists(path):
        return None
    with open(path) as f:
        for bench in json.load(f)['benchmarks']:
            if bench['name'] == name and not bench.get('error_occurred'):
                return bench
    return None


def startup(table, path):
    """The rows of the start-up script: figure, name, ours, espeak-ng's, ratio, unit."""
    if not os.path.exists(path):
        return
    with open(path) as f:
        for line in f:
            fields = line.rstrip('\n').split('\t')
            if len(fields) == 6 and fields[0] == 'figure':
                number = lambda v: None if v in ('', '-') else float(v)
                table.add(fields[1], number(fields[2]), number(fields[3]), fields[5])


def fixture(path, networks):
    with open(path, 'w') as f:
        f.write('[interface]\nguid = {3F2504E0-4F89-11D3-9A0C-0305E82C3301}\ndescription = Adaptador\n')
        for i in range(networks):
            profile = 'profile = Casa %d\n' % i if i % 3 == 0 else ''
            f.write('[network]\n%sssid = Rede %d\nquality = %d\nsecure = %s\nauth = 7\ncipher = 4\n'
                    % (profile, i, i % 101, 'yes' if i % 2 else 'no'))


# The built-in voice's own work in a run of the detector: text to phonemes, units and clips
# joined into sound. Its playing (the WAV player, the sound device) is the detector's.
VOICE = ('korali::textToPhonemes', 'korali::synthSpeak', 'korali::speakNumberWords', 'korali::numberToWords',
         'korali::diphone::', 'korali::(anonymous namespace)::sayKey', 'korali::(anonymous namespace)::sayPiece',
         'korali::(anonymous namespace)::sayGroup', 'korali::(anonymous namespace)::sayPhonemes')
PLAYING = ('korali::playPcm', 'korali::playImage', 'korali::playWaveImage', 'korali::playFile', 'korali::playSilence',
           'korali::waitWhileSpeaking', 'korali::platform::writeAudioBuffer')


def voice_share(command, env, stdin, work):
    """The share of the CPU that the built-in voice's synthesis takes, sampled by perf with the
    call stacks: a sample is the voice's when the innermost of its frames that is the voice's or
    the playing's is the voice's. None where perf cannot sample."""
    data = os.path.join(work, 'perf.data')
    recorded = subprocess.run(['perf', 'record', '-q', '-F', '2000', '--call-graph', 'dwarf,8192', '-o', data] + command,
                              env=env, input=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    if recorded.returncode != 0 or not os.path.exists(data):
        return None
    script = subprocess.run(['perf', 'script', '-i', data, '-F', 'period,ip,sym'], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, check=False).stdout.decode(errors='replace')
    voice = whole = 0
    for sample in script.split('\n\n'):
        lines = sample.strip().splitlines()
        if not lines or not lines[0].strip().isdigit():
            continue
        period = int(lines[0])
        whole += period
        for frame in lines[1:]:
            symbol = frame.strip().split(' ', 1)[-1]
            if symbol.startswith(PLAYING):
                break
            if symbol.startswith(VOICE):
                voice += period
                break
    return voice / whole if whole else None


def write_cpu_s(path, size):
    """The CPU that writing size bytes to a new file in 128 KB pieces costs (the kernel's part of
    the capture: the same amount, in the pieces the capture writes)."""
    piece = b'\x80' * (128 * 1024)
    before = resource.getrusage(resource.RUSAGE_SELF)
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    for _ in range(size // len(piece)):
        os.write(fd, piece)
    os.close(fd)
    after = resource.getrusage(resource.RUSAGE_SELF)
    os.remove(path)
    return after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime


def detector(table, program, environment, work):
    """CPU per network of the detector over fixtures of 1,000 and 10,000 networks, Enter piped,
    with speech captured to a WAV and with the null device (each the least of three runs, less
    a run without networks); of the 10,000 with the capture, the built-in voice's synthesis, the
    detector's own work, the capture's part in it and the kernel's part in that (a write of as
    many bytes)."""
    wav = os.path.join(work, 'detector.wav')
    empty = os.path.join(work, 'fixture0.txt')
    fixture(empty, 0)
    captured = {}  # bytes captured, by number of networks

    def cpu_of(wlan, count, audio):
        runs = []
        for _ in range(3):
            if os.path.exists(wav):
                os.remove(wav)  # a run that truncates the last one's file would pay for that too
            runs.append(cpu_s([program], environment(KORALI_WLAN='file:' + wlan, KORALI_AUDIO=audio),
                              b'\n' * (count + 5)))
            if count and os.path.exists(wav):
                captured[count] = os.path.getsize(wav)
        return min(runs)

    def cpu_per_network(networks, audio):
        path = os.path.join(work, 'fixture%d.txt' % networks)
        if not os.path.exists(path):
            fixture(path, networks)
        return 1000 * (cpu_of(path, networks, audio) - cpu_of(empty, 0, audio)) / networks

    capture = 'wav:' + wav
    totals = {}
    for audio, label in ((capture, 'capture'), ('null', 'null device')):
        per_network = {networks: cpu_per_network(networks, audio) for networks in (1000, 10000)}
        for networks, ms in per_network.items():
            table.add('detector CPU per network, %d networks (Enter piped, %s)' % (networks, label), ms)
        table.add('  per network at 10,000 over per network at 1,000 (linear: 1)',
                  per_network[10000] / per_network[1000], unit='')
        totals[audio] = per_network[10000]
        if audio == capture:
            # Networks from 1,000 on have longer numbers to say ("mil e ..."): more speech each.
            table.add('  sound per network at 10,000 over per network at 1,000', captured[10000] / 10000 /
                      (captured[1000] / 1000), unit='')
    if os.path.exists(wav):
        os.remove(wav)
    size = captured[10000]
    writing = 1000 * write_cpu_s(os.path.join(work, 'written.bin'), size) / 10000
    share = voice_share([program], environment(KORALI_WLAN='file:' + os.path.join(work, 'fixture10000.txt'),
                                               KORALI_AUDIO=capture), b'\n' * 10005, work)
    total = totals[capture]
    synthesis = share and share * total
    capturing = totals[capture] - totals['null']
    table.add("of 10000 networks' capture: the built-in voice's synthesis (perf)", synthesis)
    table.add("  the detector's own work (the rest)", share and total - synthesis)
    table.add('  of that, the capture to the file (capture less null device)', capturing)
    table.add('  of that, the kernel writing as many bytes (%.0f KB a network)' % (size / 10000 / 1024), writing)
    table.add("  the detector's own work without the capture", share and total - synthesis - capturing)


def main():
    build, results = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    binary = lambda name: os.path.join(build, 'bin', name)
    espeak = ['espeak-ng', '-v', 'pt-br']
    table = Table()
    startup(table, os.path.join(results, 'startup.txt'))
    with tempfile.TemporaryDirectory() as work:
        wav = os.path.join(work, 'out.wav')
        env = environment(build, work)
        capture = environment(build, work, KORALI_AUDIO='wav:' + wav)

        run(espeak + ['-w', wav, LINE], env)
        theirs = leading_silence_ms(wav)
        run([binary('korali-tts'), '--wav', wav, LINE], env)
        table.add('leading silence of "%s": TTS' % LINE, leading_silence_ms(wav), theirs)
        run([binary('korali-say'), LINE], capture)
        table.add('leading silence of "%s": built-in voice' % LINE, leading_silence_ms(wav), theirs)
        leads = {'ours': [], 'theirs': []}
        for line in REPORT:
            run([binary('korali-tts'), '--wav', wav, line], env)
            leads['ours'].append(leading_silence_ms(wav))
            run(espeak + ['-w', wav, line], env)
            leads['theirs'].append(leading_silence_ms(wav))
        table.add('leading silence, median of %d report lines: TTS' % len(REPORT), statistics.median(leads['ours']),
                  statistics.median(leads['theirs']))
        for line, ours, theirs in zip(REPORT, leads['ours'], leads['theirs']):
            table.add('  first sound of "%s": TTS' % line, ours, theirs)
        behind = [ours - theirs for ours, theirs in zip(leads['ours'], leads['theirs'])]
        table.add('  report lines over 10 ms behind espeak-ng\'s first sound: TTS',
                  sum(1 for lag in behind if lag > 10), unit='')

        text_path = os.path.join(os.path.dirname(__file__), 'speech', 'words300.txt')
        with open(text_path, encoding='utf-8') as f:
            text = f.read().strip()
        theirs = wall_ms(espeak + ['-w', wav, text], env)
        table.add('300 words with punctuation into a WAV: korali-say', wall_ms([binary('korali-say'), text], capture), theirs)
        table.add('300 words with punctuation into a WAV: korali-tts',
                  wall_ms([binary('korali-tts'), '--wav', wav, text], env), theirs)

        detector(table, binary('korali-wifi'), lambda **extra: environment(build, work, **extra), work)

    for label, name in (('200', 'networkList/200_access_points/real_time'),
                        ('2000', 'networkList/2000_access_points/real_time')):
        bench = json_benchmark(results, 'bench-wifi', name)
        table.add('listing %s access points over D-Bus (dbusmock)' % label, bench and bench['real_time'])
    ours, theirs = json_benchmark(results, 'bench-synth', 'BM_SynthPhoLines'), \
        json_benchmark(results, 'bench-synth', 'BM_EspeakSameText')
    table.add('synthesizer, report lines: pho lines to samples', ours and ours['x_real_time'],
              theirs and theirs['x_real_time'], 'x real time')
    ours = json_benchmark(results, 'bench-synth', 'BM_TtsTextToSamples')
    table.add('TTS, report lines: text to samples', ours and ours['x_real_time'], theirs and theirs['x_real_time'],
              'x real time')
    ours, theirs = json_benchmark(results, 'bench-diphone', 'BM_SynthSpeak'), \
        json_benchmark(results, 'bench-diphone', 'BM_EspeakSynth')
    table.add('built-in voice: phonemes to samples', ours and ours['realtime_factor'],
              theirs and theirs['realtime_factor'], 'x real time')
    table.print()


if __name__ == '__main__':
    main()
