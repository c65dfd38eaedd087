// The page's web requests. The page itself connects nowhere: each request travels to the
// shell's HTTP client as raw bytes, with its method, address and headers in the header
// "x-http-request"; the shell checks the address against its scope, performs the request
// and answers the remote body as raw bytes with the remote status and headers in
// "x-http-response". Both headers hold percent-encoded JSON so that any header text
// survives the trip.
import { ipcSend, type IpcFetch } from './ipc';

export const HTTP_FETCH_COMMAND = 'plugin:http|fetch';
export const HTTP_CANCEL_COMMAND = 'plugin:http|fetch_cancel';
export const HTTP_REQUEST_HEADER = 'x-http-request';
export const HTTP_RESPONSE_HEADER = 'x-http-response';

export type ShellFetch = (input: string | URL | Request, init?: RequestInit) => Promise<Response>;

export interface HttpRequestDescription {
  rid: number;
  method: string;
  url: string;
  headers: [string, string][];
}

interface HttpResponseDescription {
  status: number;
  statusText?: string;
  url?: string;
  headers?: [string, string][];
}

// Statuses whose response may not carry a body.
const NULL_BODY_STATUSES = new Set([101, 103, 204, 205, 304]);

function abortError(signal: AbortSignal): unknown {
  return signal.reason ?? new DOMException('The operation was aborted.', 'AbortError');
}

function toResponse(description: HttpResponseDescription, body: ArrayBuffer): Response {
  const headers = new Headers();
  for (const [name, value] of description.headers ?? []) {
    try {
      headers.append(name, value);
    } catch {
      // A header the web platform cannot hold (a malformed name) is left out.
    }
  }
  const response = new Response(NULL_BODY_STATUSES.has(description.status) ? null : body, {
    status: description.status,
    statusText: description.statusText ?? '',
    headers,
  });
  if (description.url) Object.defineProperty(response, 'url', { value: description.url });
  return response;
}

const textEncoder = new TextEncoder();

// Ids start at a random point so that a reloaded page's requests never share an id
// with a request of the page before it that the shell may still be running.
let nextRequestId = Math.floor(Math.random() * 2 ** 30) + 1;

/** A fetch with the web's shape, carried out by the shell's HTTP client. */
export function createShellFetch(send: IpcFetch): ShellFetch {
  return async (input, init) => {
    const request = new Request(input, init);
    const signal = request.signal;
    if (signal.aborted) throw abortError(signal);
    const hasBody = request.method !== 'GET' && request.method !== 'HEAD';
    // A text body is encoded at once, so the request leaves before anything the page asks
    // after it (reading the request's body takes a turn of the page). Form data, blobs and
    // search parameters come out of the request as their wire bytes, with the content type
    // (and multipart boundary) already among its headers.
    const body = !hasBody
      ? new Uint8Array(0)
      : typeof init?.body === 'string'
        ? textEncoder.encode(init.body)
        : new Uint8Array(await request.arrayBuffer());
    const description: HttpRequestDescription = {
      rid: nextRequestId++,
      method: request.method,
      url: request.url,
      headers: [...request.headers],
    };
    const exchange = ipcSend(send, HTTP_FETCH_COMMAND, {
      headers: {
        'content-type': 'application/octet-stream',
        [HTTP_REQUEST_HEADER]: encodeURIComponent(JSON.stringify(description)),
      },
      body,
    }).then(async (answer) => {
      const header = answer.headers.get(HTTP_RESPONSE_HEADER);
      if (header === null) throw 'The shell answered a web request without its status';
      const parsed = JSON.parse(decodeURIComponent(header)) as HttpResponseDescription;
      return toResponse(parsed, await answer.arrayBuffer());
    });

    return new Promise<Response>((resolve, reject) => {
      const onAbort = () => {
        reject(abortError(signal));
        ipcSend(send, HTTP_CANCEL_COMMAND, {
          headers: { 'content-type': 'application/json' },
          body: JSON.stringify({ rid: description.rid }),
        }).catch(() => undefined);
      };
      signal.addEventListener('abort', onAbort, { once: true });
      exchange.then(
        (response) => {
          signal.removeEventListener('abort', onAbort);
          resolve(response);
        },
        (error: unknown) => {
          signal.removeEventListener('abort', onAbort);
          reject(error);
        },
      );
    });
  };
}
