// The cloud service's origins compiled into the page. They live in settings.json so that
// the bundler's content-security policy and the page read the same values. A development
// build (the bundler defines __VENDRIX_DEV_BUILD__) points every origin at the local
// stand-in of the service (tools/cloud-standin); a release build keeps the configured ones.
import settings from './settings.json';

declare const __VENDRIX_DEV_BUILD__: boolean | undefined;

export const IS_DEVELOPMENT_BUILD: boolean =
  typeof __VENDRIX_DEV_BUILD__ === 'boolean' && __VENDRIX_DEV_BUILD__;

const origins = IS_DEVELOPMENT_BUILD ? settings.development : settings;

export const API_ORIGIN: string = origins.apiOrigin;
export const SIGN_IN_ORIGIN: string = origins.signInOrigin;
export const APP_ORIGIN: string = origins.appOrigin;
export const MARKETING_ORIGIN: string = origins.marketingOrigin;
/** The maker's support mailbox, in every build: the feedback mail link's only recipient (the shell's URL opener allows no other). */
export const SUPPORT_ADDRESS: string = settings.supportAddress;

/** The protected resource the sign-in client discovers its authorization server from. */
export const SIGN_IN_RESOURCE = `${SIGN_IN_ORIGIN}/mcp`;

export const PRODUCT_LABEL = 'Vendrix Schedule';
export const CAPTCHA_RETURN_URL = 'vendrix-schedule://captcha';
export const CAPTCHA_BRIDGE_URL = `${MARKETING_ORIGIN}/captcha-bridge?return=${encodeURIComponent(CAPTCHA_RETURN_URL)}`;
export const INSTALL_ID_KEY = 'installId';
export const OAUTH_SCOPE = 'schedule';

export const OPEN_FILE_EVENT = 'schedule:open-file';
export const PROJECT_LINK_EVENT = 'schedule:project-link';
export const CLOSE_REQUESTED_EVENT = 'schedule:close-requested';
export const RAW_WRITE_PATH_HEADER = 'x-schedule-path';
/** "<upload> <index> <count>" on each part of a raw body sent in parts. */
export const RAW_WRITE_PART_HEADER = 'x-schedule-part';
/**
 * Raw bodies above this go to the shell in parts of this size: the web view
 * copies a request's body on the page's thread, about a millisecond a megabyte.
 */
export const RAW_WRITE_PART_BYTES = 8 * 1024 * 1024;
/** "<answer> <index> <count>" on each request of a raw-byte answer fetched in parts. */
export const ANSWER_PART_HEADER = 'x-schedule-answer-part';
/**
 * A file's bytes come from the shell as one part for each this many bytes, at
 * most ANSWER_MOST_PARTS, all asked for at once: the web view hands an answer
 * to the page 8 KiB a turn, so a large one crosses several times faster as
 * answers side by side than as one.
 */
export const ANSWER_PART_BYTES = 8 * 1024 * 1024;
export const ANSWER_MOST_PARTS = 8;
/**
 * Raw-byte answers expected above this many bytes are fetched by a worker
 * (answerReader.ts), so that their turns do not hold the page's thread; a
 * smaller one is not worth the hop.
 */
export const OFF_PAGE_ANSWER_BYTES = 1024 * 1024;
