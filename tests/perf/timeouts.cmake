# Read by ctest after the discovered test list: the stress battle at 16x runs its 1,080
# frames for about three minutes under the sanitizers, past the default timeout. The name
# is the discovered one, parameter note included.
set_tests_properties("Load/SteadyFrames.StressBattleFramesAllocateNothing/x16  # GetParam() = 16"
                     PROPERTIES TIMEOUT 480)
