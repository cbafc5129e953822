# korali-say: speaks its arguments, or each line of standard input, with the built-in voice.
korali_program(korali-say SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/say/korali-say.cpp LIBS korali_speech korali_command_line)
