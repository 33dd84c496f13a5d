# Runs scorchbox-report --quick and checks what it wrote.
#   cmake -DREPORT=<tool> -DOUTPUT=<folder> -DEXPECT_PLOTS=ON|OFF -P SmokeTest.cmake
# Besides the files, a few figures are checked that only a working signal path
# and a working analysis produce: more gain gives more distortion, HQ lowers
# aliasing, the gate silences the hiss after a note and the bass knob moves the bass.

file(REMOVE_RECURSE "${OUTPUT}")
execute_process(COMMAND "${REPORT}" --quick --output "${OUTPUT}"
    RESULT_VARIABLE result OUTPUT_VARIABLE console ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "scorchbox-report exited with ${result}\n${console}\n${errors}")
endif()

foreach(name report.txt summary.txt tone-bass.dat spectrum-1k-default.dat aliasing-10k-default.dat)
    if(NOT EXISTS "${OUTPUT}/${name}")
        message(FATAL_ERROR "scorchbox-report did not write ${name}")
    endif()
endforeach()

if(EXPECT_PLOTS)
    foreach(name tone-bass tone-middle tone-treble tone-volume spectrum-1k-default aliasing-10k-default)
        set(png "${OUTPUT}/${name}.png")
        if(NOT EXISTS "${png}")
            message(FATAL_ERROR "scorchbox-report did not plot ${name}.png")
        endif()
        file(READ "${png}" signature LIMIT 8 HEX)
        if(NOT signature STREQUAL "89504e470d0a1a0a")
            message(FATAL_ERROR "${name}.png is not a PNG file")
        endif()
    endforeach()
endif()

# summary.txt: one "key value" per line.
file(STRINGS "${OUTPUT}/summary.txt" lines)
foreach(line IN LISTS lines)
    string(REPLACE " " ";" fields "${line}")
    list(GET fields 0 key)
    list(GET fields 1 value)
    set("figure_${key}" "${value}")
endforeach()

function(expect_less smaller larger what)
    if(NOT DEFINED "figure_${smaller}" OR NOT DEFINED "figure_${larger}")
        message(FATAL_ERROR "summary.txt lacks ${smaller} or ${larger}")
    endif()
    if(NOT "${figure_${smaller}}" LESS "${figure_${larger}}")
        message(FATAL_ERROR "${what}: ${smaller} = ${figure_${smaller}}, ${larger} = ${figure_${larger}}")
    endif()
endfunction()

function(expect_above key limit what)
    if(NOT DEFINED "figure_${key}")
        message(FATAL_ERROR "summary.txt lacks ${key}")
    endif()
    if(NOT "${figure_${key}}" GREATER "${limit}")
        message(FATAL_ERROR "${what}: ${key} = ${figure_${key}}, expected above ${limit}")
    endif()
endfunction()

expect_less(thd_percent.c0.standard.gain10 thd_percent.c0.standard.gain100 "more gain must distort more")
expect_above(thd_percent.c0.standard.gain10 1 "the pedal must distort a -12 dBFS sine")
expect_above(aliasing_hq_improvement_db_10k.c0 3 "HQ must lower the aliasing of a 10 kHz sine")
expect_above(gate_attenuation_db.c0.standard.gate50 20 "the gate must cut the hiss after a note")
expect_less(tone_db.bass0.f100 tone_db.bass100.f100 "the bass knob must raise 100 Hz")
expect_above(riff_rms_dbfs.c0.standard -40 "the riff must come out at a sensible level")
