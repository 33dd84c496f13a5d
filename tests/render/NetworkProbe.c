/* Preloaded into a process under test: logs every attempt to reach the
 * network (an internet socket's connect or sendto, a host name lookup) to the
 * file named by SCORCHBOX_NETWORK_LOG, then lets it go ahead. The log begins
 * with "probe loaded" so that a missing log tells the probe was not loaded. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>

static void logLine (const char* what, const char* detail)
{
    const char* path = getenv ("SCORCHBOX_NETWORK_LOG");
    FILE* file = path != NULL ? fopen (path, "a") : NULL;

    if (file == NULL)
        return;

    if (detail != NULL)
        fprintf (file, "%s %s\n", what, detail);
    else
        fprintf (file, "%s\n", what);

    fclose (file);
}

__attribute__ ((constructor)) static void probeLoaded (void)
{
    logLine ("probe loaded", NULL);
}

static int isInternet (const struct sockaddr* address)
{
    return address != NULL && (address->sa_family == AF_INET || address->sa_family == AF_INET6);
}

int connect (int socket, const struct sockaddr* address, socklen_t length)
{
    int (*next) (int, const struct sockaddr*, socklen_t) = dlsym (RTLD_NEXT, "connect");

    if (isInternet (address))
        logLine ("connect", NULL);

    return next (socket, address, length);
}

ssize_t sendto (int socket, const void* data, size_t size, int flags, const struct sockaddr* address,
                socklen_t length)
{
    ssize_t (*next) (int, const void*, size_t, int, const struct sockaddr*, socklen_t) = dlsym (RTLD_NEXT, "sendto");

    if (isInternet (address))
        logLine ("sendto", NULL);

    return next (socket, data, size, flags, address, length);
}

int getaddrinfo (const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** result)
{
    int (*next) (const char*, const char*, const struct addrinfo*, struct addrinfo**) = dlsym (RTLD_NEXT,
                                                                                              "getaddrinfo");
    logLine ("getaddrinfo", node);
    return next (node, service, hints, result);
}

struct hostent* gethostbyname (const char* name)
{
    struct hostent* (*next) (const char*) = dlsym (RTLD_NEXT, "gethostbyname");
    logLine ("gethostbyname", name);
    return next (name);
}
