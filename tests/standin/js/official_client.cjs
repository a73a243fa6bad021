// Drives the stand-in with the backend's official JavaScript client over the calls the application
// makes. Usage: node official_client.cjs <client install folder> <base URL> <anon key>
'use strict';
const path = require('path');
const { createRequire } = require('module');
const { randomUUID } = require('crypto');

const [installDir, baseUrl, anonKey] = process.argv.slice(2);
const { createClient } = createRequire(path.resolve(installDir, 'package.json'))('@supabase/supabase-js');

const ALICE = '11111111-1111-4111-8111-111111111111';
const BOB = '22222222-2222-4222-8222-222222222222';
const options = { auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false } };

let failures = 0;
function check(what, ok, detail) {
  if (ok) {
    console.log(`ok   ${what}`);
  } else {
    failures += 1;
    console.log(`FAIL ${what}${detail === undefined ? '' : ': ' + JSON.stringify(detail)}`);
  }
}

async function auth(client) {
  const unconfirmed = await createClient(baseUrl, anonKey, options).auth.signInWithPassword({
    email: 'carol@example.com', password: 'carol-password-1' });
  check('unconfirmed address refused', unconfirmed.error && unconfirmed.error.message === 'Email not confirmed',
        unconfirmed.error);

  const signedIn = await client.auth.signInWithPassword({ email: 'alice@example.com', password: 'alice-password-1' });
  check('password sign-in', !signedIn.error && signedIn.data.user.id === ALICE && signedIn.data.session,
        signedIn.error);
  const first = signedIn.data.session;

  const refreshed = await client.auth.refreshSession();
  check('refresh', !refreshed.error && refreshed.data.session &&
        refreshed.data.session.refresh_token !== first.refresh_token, refreshed.error);
  const user = await client.auth.getUser();
  check('user of the refreshed session', !user.error && user.data.user.email === 'alice@example.com', user.error);
  return first;
}

async function selects(client) {
  const page = await client.from('app_versions').select('id, version', { count: 'exact' })
    .neq('status', 'deprecated').order('id', { ascending: false }).range(0, 0);
  check('select with filters, order, range and count',
        !page.error && page.count === 2 && page.data.length === 1 && page.data[0].version === 'v1.1.0', page);
  const notNull = await client.from('app_versions').select('id').not('release_notes', 'is', null).in('id', [1, 2, 3]);
  check('not and in filters', !notNull.error && notNull.data.map((r) => r.id).sort().join() === '1,2', notNull);

  const me = await client.from('users').select('id, email, referrer_id').eq('id', ALICE).single();
  check('single', !me.error && me.data.email === 'alice@example.com' && me.data.referrer_id === null, me.error);
  const none = await client.from('users').select('id').eq('id', BOB).single();
  check('single without a visible row', none.error && none.error.code === 'PGRST116' && none.status === 406, none);
  const maybe = await client.from('users').select('id').eq('id', BOB).maybeSingle();
  check('maybeSingle without a row', !maybe.error && maybe.data === null, maybe.error);
}

async function writes(client) {
  const ids = [randomUUID(), randomUUID(), randomUUID()];
  const bulk = await client.from('sessions')
    .insert([{ id: ids[0], user_id: ALICE, device_id: 'node' }, { id: ids[1], user_id: ALICE }]).select();
  check('bulk insert with select', !bulk.error && bulk.status === 201 && bulk.data.length === 2 &&
        bulk.data[1].device_id === null, bulk);
  const minimal = await client.from('sessions').insert({ id: ids[2], user_id: ALICE, device_id: 'node' });
  check('minimal insert', !minimal.error && minimal.status === 201 && minimal.data === null, minimal);
  const refused = await client.from('sessions').insert({ id: randomUUID(), user_id: BOB });
  check('insert for another user refused', refused.error && refused.error.code === '42501', refused);

  const updated = await client.from('sessions').update({ transcript_count: 3 }).eq('id', ids[0]);
  check('update', !updated.error && updated.status === 204, updated);
  const upserted = await client.from('sessions')
    .upsert({ id: ids[0], user_id: ALICE, device_id: 'node', transcript_count: 5 }).select().single();
  check('upsert', !upserted.error && upserted.data.transcript_count === 5 && upserted.data.id === ids[0], upserted);
  const referrer = await client.from('users').update({ referrer_id: ALICE }).eq('id', ALICE);
  check('own referrer refused', referrer.error && referrer.status === 403, referrer);

  const removed = await client.from('sessions').delete().eq('id', ids[1]);
  check('delete', !removed.error && removed.status === 204, removed);
  const left = await client.from('sessions').select('id', { count: 'exact', head: false }).in('id', ids);
  check('rows after delete', !left.error && left.count === 2, left);
}

async function calls(client) {
  const active = await client.rpc('is_user_active_team_member', { p_user_id: ALICE });
  check('rpc', !active.error && active.data === true, active);
  const code = await client.rpc('get_user_id_by_referral_code', { referral_code_input: 'NO-SUCH-CODE' });
  check('rpc answering null', !code.error && code.data === null, code);
  const fn = await client.functions.invoke('get-user-by-id', { body: { userId: ALICE } });
  check('function invoke', !fn.error && fn.data && fn.data.first_name === 'Alice', fn.error);
}

async function main() {
  const client = createClient(baseUrl, anonKey, options);
  const first = await auth(client);
  await selects(client);
  await writes(client);
  await calls(client);

  const current = (await client.auth.getSession()).data.session;
  const out = await client.auth.signOut();
  check('sign-out', !out.error && (await client.auth.getSession()).data.session === null, out.error);
  const other = createClient(baseUrl, anonKey, options);
  const revoked = await other.auth.refreshSession({ refresh_token: current.refresh_token });
  check('signed-out session cannot be refreshed', revoked.error && revoked.error.status === 400, revoked.error);
  const spent = await other.auth.refreshSession({ refresh_token: first.refresh_token });
  check('nor its first refresh token', spent.error && spent.error.status === 400, spent.error);

  console.log(failures ? `${failures} check(s) failed` : 'all checks passed');
  process.exit(failures ? 1 : 0);
}

main().catch((e) => {
  console.log(`FAIL unexpected error: ${e && e.stack ? e.stack : e}`);
  process.exit(1);
});
