# Address and credentials of the news service. They are build configuration;
# the binary carries them XOR-scrambled with a one-byte key and the download
# thread unscrambles them just before the request.
set(SCORCHBOX_NEWS_URL "https://news.korvinate.com/api/v1/items" CACHE STRING
    "News service address: scheme and host, then the news path")
set(SCORCHBOX_NEWS_USER "scorchbox" CACHE STRING "User name for the news service")
set(SCORCHBOX_NEWS_PASSWORD "newsfeed" CACHE STRING "Password for the news service")

set(SCORCHBOX_NEWS_SCRAMBLE_KEY 0xA7)

# Writes one scrambled byte array initialiser into out_var.
function(_scorchbox_scramble text out_var)
    string(HEX "${text}" hex)
    string(LENGTH "${hex}" hex_length)
    set(bytes "")
    set(index 0)
    while(index LESS hex_length)
        string(SUBSTRING "${hex}" ${index} 2 pair)
        math(EXPR value "0x${pair} ^ ${SCORCHBOX_NEWS_SCRAMBLE_KEY}" OUTPUT_FORMAT HEXADECIMAL)
        string(APPEND bytes "${value}, ")
        math(EXPR index "${index} + 2")
    endwhile()
    # A trailing zero keeps the array valid when the text is empty; it is not part of the text.
    set(${out_var} "{ ${bytes}0 }" PARENT_SCOPE)
endfunction()

function(scorchbox_news_service_config target)
    if(NOT SCORCHBOX_NEWS_URL MATCHES "^([A-Za-z][A-Za-z0-9+.-]*://[^/]+)(/.*)?$")
        message(FATAL_ERROR "SCORCHBOX_NEWS_URL must look like scheme://host/path, got '${SCORCHBOX_NEWS_URL}'")
    endif()
    set(base "${CMAKE_MATCH_1}")
    set(path "${CMAKE_MATCH_2}")

    # Every processor starts a download, also those of the build's own LV2
    # helper, the tests, the tools and the benchmarks; a test build keeps them
    # on the machine, e.g. -DSCORCHBOX_NEWS_URL=http://127.0.0.1:9/api/v1/items
    # (a closed port: the request is refused at once).
    message(STATUS "News service: ${base}")
    if(SCORCHBOX_TESTS AND NOT base MATCHES "^[A-Za-z][A-Za-z0-9+.-]*://(127\\.0\\.0\\.1|localhost|\\[::1\\])(:[0-9]+)?$")
        message(WARNING "SCORCHBOX_TESTS is on but SCORCHBOX_NEWS_URL points at ${base}: the processors "
                        "this build creates (LV2 helper, host tests, tools, benchmarks) will ask it for news. "
                        "A test build should use a loopback address, e.g. "
                        "-DSCORCHBOX_NEWS_URL=http://127.0.0.1:9/api/v1/items")
    endif()

    _scorchbox_scramble("${base}" NEWS_BASE_BYTES)
    _scorchbox_scramble("${path}" NEWS_PATH_BYTES)
    _scorchbox_scramble("${SCORCHBOX_NEWS_USER}:${SCORCHBOX_NEWS_PASSWORD}" NEWS_CREDENTIAL_BYTES)
    string(LENGTH "${base}" NEWS_BASE_LENGTH)
    string(LENGTH "${path}" NEWS_PATH_LENGTH)
    string(LENGTH "${SCORCHBOX_NEWS_USER}:${SCORCHBOX_NEWS_PASSWORD}" NEWS_CREDENTIAL_LENGTH)

    set(generated_dir "${CMAKE_CURRENT_BINARY_DIR}/generated")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/NewsServiceBytes.h.in" "${generated_dir}/news/NewsServiceBytes.h" @ONLY)
    target_include_directories(${target} PRIVATE "${generated_dir}")
endfunction()
