# The programs that speak their arguments, or each line of standard input: korali-say with
# the built-in voice, korali-tts with the Portuguese TTS as its speech server.
korali_program(korali-say SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/say/korali-say.cpp LIBS korali_speech korali_tools)
korali_program(korali-tts SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/say/korali-tts.cpp LIBS korali_speech korali_tools)
