# The sanitizers of the checked builds: AddressSanitizer and
# UndefinedBehaviorSanitizer, every finding fatal. The asan preset turns them
# on for the whole build (SKYL_SANITIZE); a fuzz build adds them to the
# program's libraries (fuzz/CMakeLists.txt). ThreadSanitizer cannot share a
# build with them: the tsan preset turns it on alone (SKYL_SANITIZE_THREADS).
set(SKYL_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                         -fno-omit-frame-pointer)
set(SKYL_THREAD_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
