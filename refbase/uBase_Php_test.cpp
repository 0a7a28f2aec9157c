// Tests of the PHP function table: its size, order and groups, the rows and signatures
// the readers rely on, the line counts of the descriptions, the nine filling steps and
// the release of the lists; and the check a user would make against the installed php.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "classlib/SysUtils.h"
#include "refbase/RefBaseTestUtil.h"
#include "refbase/uBase.h"

namespace {

using namespace klv::refbase::testing;

// Compares the filled reference tables with expected values written out here, and the function
// signatures with what an installed php reports about itself. Two fixtures fill their tables once
// per suite and their tests only read them; the tests that free or refill tables stand outside the
// fixtures and leave the tables filled again. All of them share the global tables and the global
// counter Passes, which counts calls of the message pump. A test therefore installs the pump and
// resets the counter before the operation it measures, and removes the pump at the end.
std::vector<std::string> Split(const std::string& S, char By) {
  std::vector<std::string> R;
  std::string Cur;
  std::istringstream In(S);
  // Empty pieces are dropped, so doubled or trailing separators add nothing: "a  b " split at a
  // space gives "a" and "b". A caller that relies on field positions must therefore have no empty
  // fields.
  while (std::getline(In, Cur, By))
    if (!Cur.empty()) R.push_back(Cur);
  return R;
}

// Fixture for the tests that only read the function table. The fill runs once for the whole suite,
// so a test that changed an entry would affect the tests after it.
class PhpFunctions : public ::testing::Test {
 protected:
  // The pump has to be installed before the fill, or no pass would be counted. The total is copied
  // to FillPasses at once because Passes is shared and other tests reset it.
  static void SetUpTestSuite() {
    SetReferenceMessagePump(&CountPass);
    Passes = 0;
    FillPHPFunctions();
    FillPasses = Passes;
  }
  // Only the pump is removed. The table keeps its lists and texts after the suite ends.
  static void TearDownTestSuite() { SetReferenceMessagePump(nullptr); }
  // Static because SetUpTestSuite is static and runs before the first test object of the suite
  // exists.
  static int FillPasses;
};
int PhpFunctions::FillPasses = 0;

// The runs of entries that share a category, in index order, with their names.
struct TRun {
  // Both ends are inclusive, so a run holds Last - First + 1 entries: 0 to 66 is 67 names.
  int First, Last;
  // Written in the encoding of this source and passed through Cp1251 before it is compared with
  // the table.
  const char* Category;
  // One string with the names separated by spaces. Adjacent literals are joined by the compiler,
  // so a line that is followed by another must end with a space; without it two names would merge
  // and the count check of the run would fail.
  const char* Names;
};
// The runs must start at 0 and follow each other without a gap, which the first test checks. When
// an entry is inserted, the bounds of its run and of every later run move, and so do the ranges of
// the filling steps. At present no step boundary cuts through a run.
const TRun Runs[] = {
    {0, 66, "Операции со строками",
     "addcslashes addslashes bin2hex chop chr chunk_split convert_cyr_string "
     "count_chars crc32 crypt echo explode flush get_html_translation_table "
     "get_meta_tags htmlentities htmlspecialchars implode join levenshtein ltrim md5 "
     "metaphone nl2br ob_start ob_get_contents ob_end_flush ob_end_clean "
     "ob_implicit_flush ord parse_str print printf quoted_printable_decode quotemeta "
     "rawurldecode rawurlencode setlocale similar_text soundex sprintf strcasecmp "
     "strchr strcmp strcspn strip_tags stripcslashes stripslashes stristr strlen "
     "strpos strrchr str_repeat strrev strrpos strspn strstr strtok strtolower "
     "strtoupper str_replace strtr substr substr_replace trim ucfirst ucwords"},
    {67, 87, "Операции с переменными",
     "doubleval empty gettype intval is_array is_bool is_double is_float is_int "
     "is_integer is_long is_numeric is_object is_real is_string isset print_r settype "
     "strval unset var_dump"},
    {88, 96, "Математические вычисления", "bcadd bccomp bcdiv bcmod bcmul bcpow bcscale bcsqrt bcsub"},
    {97, 142, "Операции с массивами",
     "array array_count_values array_diff array_flip array_intersect array_keys "
     "array_merge array_merge_recursive array_multisort array_pad array_pop array_push "
     "array_rand array_reverse array_shift array_slice array_splice array_unique "
     "array_unshift array_values array_walk arsort asort compact count current each "
     "end extract in_array key krsort ksort list next pos prev range reset rsort "
     "shuffle sizeof sort uasort uksort usort"},
    {143, 143, "Динамическая загрузка", "dl"},
    {144, 147, "Функции хэширования", "mhash_get_hash_name mhash_get_block_size mhash_count mhash"},
    {148, 182, "Математические функции",
     "abs acos asin atan atan2 base_convert bindec ceil cos decbin dechex decoct "
     "deg2rad exp floor getrandmax hexdec log log10 max min mt_rand mt_srand "
     "mt_getrandmax number_format octdec pi pow rad2deg rand round sin sqrt srand tan"},
    {183, 230, "Разнородные функции",
     "connection_aborted connection_status connection_timeout define defined die eval "
     "exit func_get_arg func_get_args func_num_args function_exists get_browser "
     "ignore_user_abort iptcparse leak pack register_shutdown_function serialize sleep "
     "uniqid unpack unserialize usleep assert assert_options error_log error_reporting "
     "extension_loaded getenv get_cfg_var get_current_user get_magic_quotes_gpc "
     "get_magic_quotes_runtime getlastmod getmyinode getmypid getmyuid getrusage "
     "phpcredits phpinfo phpversion php_logo_guid php_sapi_name putenv "
     "set_magic_quotes_runtime set_time_limit zend_logo_guid"},
    {231, 251, "FTP протокол",
     "ftp_cdup ftp_chdir ftp_connect ftp_delete ftp_fget ftp_fput ftp_get ftp_login "
     "ftp_mdtm ftp_mkdir ftp_nlist ftp_pasv ftp_put ftp_pwd ftp_quit ftp_rawlist "
     "ftp_rename ftp_rmdir ftp_site ftp_size ftp_systype"},
    {252, 253, "HTTP протокол", "header setcookie"},
    {254, 306, "IMAP, POP3, NNTP",
     "imap_8bit imap_alerts imap_append imap_base64 imap_binary imap_body imap_check "
     "imap_clearflag_full imap_close imap_createmailbox imap_delete imap_deletemailbox "
     "imap_errors imap_expunge imap_fetch_overview imap_fetchbody imap_fetchheader "
     "imap_fetchstructure imap_getmailboxes imap_getsubscribed imap_header "
     "imap_headers imap_last_error imap_listmailbox imap_listsubscribed imap_mail "
     "imap_mail_compose imap_mail_copy imap_mail_move imap_mailboxmsginfo imap_msgno "
     "imap_num_msg imap_num_recent imap_open imap_ping imap_qprint imap_renamemailbox "
     "imap_reopen imap_rfc822_parse_adrlist imap_rfc822_parse_headers "
     "imap_rfc822_write_address imap_scanmailbox imap_search imap_setflag_full "
     "imap_sort imap_status imap_subscribe imap_uid imap_undelete imap_unsubscribe "
     "imap_utf7_decode imap_utf7_encode imap_utf8"},
    {307, 335, "Каталоги LDAP",
     "ldap_add ldap_bind ldap_close ldap_compare ldap_count_entries ldap_delete "
     "ldap_dn2ufn ldap_err2str ldap_errno ldap_error ldap_explode_dn "
     "ldap_first_attribute ldap_first_entry ldap_free_result ldap_get_attributes "
     "ldap_get_dn ldap_get_entries ldap_get_values ldap_get_values_len ldap_list "
     "ldap_mod_add ldap_mod_del ldap_mod_replace ldap_modify ldap_next_attribute "
     "ldap_next_entry ldap_read ldap_search ldap_unbind"},
    {336, 341, "SNMP протокол", "snmp_get_quick_print snmp_set_quick_print snmpget snmpset snmpwalk snmpwalkoid"},
    {342, 345, "Функции для Apache", "apache_lookup_uri apache_note getallheaders virtual"},
    {346, 346, "Работа с почтой", "mail"},
    {347, 363, "Работа с сетью",
     "checkdnsrr closelog debugger_off debugger_on fsockopen gethostbyaddr "
     "gethostbyname gethostbynamel getmxrr getprotobyname getservbyname getservbyport "
     "openlog pfsockopen set_socket_blocking syslog getprotobynumber"},
    {364, 374, "Управление сеансами",
     "session_start session_destroy session_name session_module_name session_save_path "
     "session_id session_register session_unregister session_is_registered "
     "session_decode session_encode"},
    {375, 379, "Работа с URL", "base64_decode base64_encode parse_url urldecode urlencode"},
    {380, 384, "Виртуальный домен VMailMgr", "vm_adduser vm_addalias vm_passwd vm_details vm_deluser"},
    {385, 390, "Функции WDDX",
     "wddx_serialize_value wddx_serialize_vars wddx_packet_start wddx_packet_end "
     "wddx_add_vars wddx_deserialize"},
    {391, 394, "Функции Aspell", "aspell_new aspell_check aspell_check_raw aspell_suggest"},
    {395, 397, "Функции Pspell", "pspell_new pspell_check pspell_suggest"},
    {398, 463, "Документы ClipPDF",
     "cpdf_global_set_document_limits cpdf_set_creator cpdf_set_title cpdf_set_subject "
     "cpdf_set_keywords cpdf_open cpdf_close cpdf_page_init cpdf_finalize_page "
     "cpdf_finalize cpdf_output_buffer cpdf_save_to_file cpdf_set_current_page "
     "cpdf_begin_text cpdf_end_text cpdf_show cpdf_show_xy cpdf_text cpdf_set_font "
     "cpdf_set_leading cpdf_set_text_rendering cpdf_set_horiz_scaling "
     "cpdf_set_text_rise cpdf_set_text_matrix cpdf_set_text_pos cpdf_set_char_spacing "
     "cpdf_set_word_spacing cpdf_continue_text cpdf_stringwidth cpdf_save cpdf_restore "
     "cpdf_translate cpdf_scale cpdf_rotate cpdf_setflat cpdf_setlinejoin "
     "cpdf_setlinecap cpdf_setmiterlimit cpdf_setlinewidth cpdf_setdash cpdf_moveto "
     "cpdf_rmoveto cpdf_curveto cpdf_lineto cpdf_rlineto cpdf_circle cpdf_arc "
     "cpdf_rect cpdf_closepath cpdf_stroke cpdf_closepath_stroke cpdf_fill "
     "cpdf_fill_stroke cpdf_closepath_fill_stroke cpdf_clip cpdf_setgray_fill "
     "cpdf_setgray_stroke cpdf_setgray cpdf_setrgbcolor_fill cpdf_setrgbcolor_stroke "
     "cpdf_setrgbcolor cpdf_add_outline cpdf_set_page_animation cpdf_open_jpeg "
     "cpdf_place_inline_image cpdf_add_annotation"},
    {464, 475, "Обработка форм данных",
     "fdf_open fdf_close fdf_create fdf_save fdf_get_value fdf_set_value "
     "fdf_next_field_name fdf_set_ap fdf_set_status fdf_get_status fdf_set_file "
     "fdf_get_file"},
    {476, 530, "Сервер Hyperwave",
     "hw_array2objrec hw_children hw_childrenobj hw_close hw_connect hw_cp "
     "hw_deleteobject hw_docbyanchor hw_docbyanchorobj hw_documentattributes "
     "hw_documentbodytag hw_documentcontent hw_documentsetcontent hw_documentsize "
     "hw_errormsg hw_edittext hw_error hw_free_document hw_getparents hw_getparentsobj "
     "hw_getchildcoll hw_getchildcollobj hw_getremote hw_getremotechildren "
     "hw_getsrcbydestobj hw_getobject hw_getandlock hw_gettext hw_getobjectbyquery "
     "hw_getobjectbyqueryobj hw_getobjectbyquerycoll hw_getobjectbyquerycollobj "
     "hw_getchilddoccoll hw_getchilddoccollobj hw_getanchors hw_getanchorsobj hw_mv "
     "hw_identify hw_incollections hw_info hw_inscoll hw_insdoc hw_insertdocument "
     "hw_insertobject hw_mapid hw_modifyobject hw_new_document hw_objrec2array "
     "hw_outputdocument hw_pconnect hw_pipedocument hw_root hw_unlock hw_who "
     "hw_getusername"},
    {531, 594, "Документы PDF",
     "pdf_get_info pdf_set_info pdf_open pdf_close pdf_begin_page pdf_end_page "
     "pdf_show pdf_show_boxed pdf_show_xy pdf_set_font pdf_set_leading "
     "pdf_set_parameter pdf_set_text_rendering pdf_set_horiz_scaling pdf_set_text_rise "
     "pdf_set_text_matrix pdf_set_text_pos pdf_set_char_spacing pdf_set_word_spacing "
     "pdf_skew pdf_continue_text pdf_stringwidth pdf_save pdf_restore pdf_translate "
     "pdf_scale pdf_rotate pdf_setflat pdf_setlinejoin pdf_setlinecap "
     "pdf_setmiterlimit pdf_setlinewidth pdf_setdash pdf_moveto pdf_curveto pdf_lineto "
     "pdf_circle pdf_arc pdf_rect pdf_closepath pdf_stroke pdf_closepath_stroke "
     "pdf_fill pdf_fill_stroke pdf_closepath_fill_stroke pdf_endpath pdf_clip "
     "pdf_setgray_fill pdf_setgray_stroke pdf_setgray pdf_setrgbcolor_fill "
     "pdf_setrgbcolor_stroke pdf_setrgbcolor pdf_add_outline pdf_set_transition "
     "pdf_set_duration pdf_open_gif pdf_open_memory_image pdf_open_jpeg "
     "pdf_close_image pdf_place_image pdf_put_image pdf_execute_image "
     "pdf_add_annotation"},
    {595, 613, "Анализатор XML",
     "xml_parser_create xml_set_object xml_set_element_handler "
     "xml_set_character_data_handler xml_set_processing_instruction_handler "
     "xml_set_default_handler xml_set_unparsed_entity_decl_handler "
     "xml_set_notation_decl_handler xml_set_external_entity_ref_handler xml_parse "
     "xml_get_error_code xml_error_string xml_get_current_line_number "
     "xml_get_current_column_number xml_get_current_byte_index xml_parser_free "
     "xml_parser_set_option xml_parser_get_option utf8_encode"},
    {614, 619, "Работа с каталогами", "chdir dir closedir opendir readdir rewinddir"},
    {620, 620, "Анализатор XML", "utf8_decode"},
    {621, 677, "Файловая система",
     "basename chgrp chmod chown clearstatcache copy dirname diskfreespace fclose feof "
     "fgetc fgetcsv fgets fgetss file file_exists fileatime filectime filegroup "
     "fileinode filemtime fileowner fileperms filesize filetype flock fopen fpassthru "
     "fputs fread fseek ftell fwrite set_file_buffer is_dir is_executable is_file "
     "is_link is_readable is_writeable link linkinfo mkdir pclose popen readfile "
     "readlink rename rewind rmdir stat lstat symlink tempnam touch umask unlink"},
    {678, 685, "Сервер NIS",
     "yp_get_default_domain yp_order yp_master yp_match yp_first yp_next yp_errno "
     "yp_err_string"},
    {686, 712, "Процессы POSIX",
     "posix_kill posix_getpid posix_getuid posix_getgid posix_getegid posix_setuid "
     "posix_setgid posix_getgroups posix_getlogin posix_setsid posix_getpgrp "
     "posix_setpgid posix_getpgid posix_getsid posix_uname posix_times posix_ctermid "
     "posix_ttyname posix_isatty posix_getcwd posix_mkfifo posix_getgrnam "
     "posix_getgrgid posix_getpwnam posix_getpwuid posix_getrlimit posix_getppid"},
    {713, 716, "Запуск программ", "escapeshellcmd exec passthru system"},
    {717, 725, "Функции для семафоров",
     "sem_get sem_acquire sem_release shm_attach shm_detach shm_remove shm_put_var "
     "shm_get_var shm_remove_var"},
    {726, 737, "Абстрактная база данных",
     "dba_delete dba_exists dba_fetch dba_firstkey dba_insert dba_nextkey dba_open "
     "dba_optimize dba_popen dba_replace dba_sync dba_close"},
    {738, 748, "База данных dBASE",
     "dbase_create dbase_open dbase_close dbase_pack dbase_add_record "
     "dbase_replace_record dbase_delete_record dbase_get_record "
     "dbase_get_record_with_names dbase_numfields dbase_numrecords"},
    {749, 758, "Документы DBM",
     "dbmopen dbmclose dbmexists dbmfetch dbminsert dbmreplace dbmdelete dbmfirstkey "
     "dbmnextkey dblist"},
    {759, 765, "Файлы карты FilePro",
     "filepro filepro_fieldname filepro_fieldtype filepro_fieldwidth filepro_retrieve "
     "filepro_fieldcount filepro_rowcount"},
    {766, 803, "База данных Informix",
     "ifx_connect ifx_pconnect ifx_close ifx_query ifx_prepare ifx_do ifx_error "
     "ifx_errormsg ifx_affected_rows ifx_getsqlca ifx_fetch_row ifx_htmltbl_result "
     "ifx_fieldtypes ifx_fieldproperties ifx_num_fields ifx_num_rows ifx_free_result "
     "ifx_free_char ifx_update_char ifx_get_char ifx_create_blob ifx_copy_blob "
     "ifx_free_blob ifx_get_blob ifx_update_blob ifx_blobinfile_mode ifx_textasvarchar "
     "ifx_byteasvarchar ifx_nullformat ifxus_create_slob ifxus_free_slob "
     "ifxus_close_slob ifxus_open_slob ifxus_tell_slob ifxus_seek_slob ifxus_read_slob "
     "ifxus_write_slob ifx_create_char"},
    {804, 815, "База данных InterBase",
     "ibase_connect ibase_pconnect ibase_close ibase_query ibase_fetch_row "
     "ibase_fetch_object ibase_free_result ibase_prepare ibase_execute "
     "ibase_free_query ibase_timefmt ibase_num_fields"},
    {816, 836, "База данных MSSQL Server",
     "mssql_close mssql_connect mssql_data_seek mssql_fetch_array mssql_fetch_field "
     "mssql_fetch_object mssql_fetch_row mssql_field_length mssql_field_name "
     "mssql_field_seek mssql_field_type mssql_free_result mssql_get_last_message "
     "mssql_min_error_severity mssql_min_message_severity mssql_num_fields "
     "mssql_num_rows mssql_pconnect mssql_query mssql_result mssql_select_db"},
    {837, 876, "База данных mSQL",
     "msql msql_affected_rows msql_close msql_connect msql_create_db msql_createdb "
     "msql_data_seek msql_dbname msql_drop_db msql_dropdb msql_error msql_fetch_array "
     "msql_fetch_field msql_fetch_object msql_fetch_row msql_fieldname msql_field_seek "
     "msql_fieldtable msql_fieldtype msql_fieldflags msql_fieldlen msql_free_result "
     "msql_freeresult msql_list_fields msql_listfields msql_list_dbs msql_listdbs "
     "msql_list_tables msql_listtables msql_num_fields msql_num_rows msql_numfields "
     "msql_numrows msql_pconnect msql_query msql_regcase msql_result msql_select_db "
     "msql_selectdb msql_tablename"},
    {877, 910, "База данных MySQL",
     "mysql_affected_rows mysql_change_user mysql_close mysql_connect mysql_create_db "
     "mysql_data_seek mysql_db_name mysql_db_query mysql_drop_db mysql_errno "
     "mysql_error mysql_fetch_array mysql_fetch_field mysql_fetch_lengths "
     "mysql_fetch_object mysql_fetch_row mysql_field_seek mysql_field_type "
     "mysql_field_flags mysql_field_len mysql_free_result mysql_insert_id "
     "mysql_list_fields mysql_list_tables mysql_num_fields mysql_num_rows "
     "mysql_pconnect mysql_query mysql_result mysql_select_db mysql_tablename "
     "mysql_field_name mysql_field_table mysql_list_dbs"},
    {911, 935, "Подключения ODBC",
     "odbc_autocommit odbc_binmode odbc_close odbc_close_all odbc_commit odbc_connect "
     "odbc_cursor odbc_do odbc_exec odbc_execute odbc_fetch_into odbc_fetch_row "
     "odbc_field_name odbc_field_type odbc_field_len odbc_free_result odbc_longreadlen "
     "odbc_num_fields odbc_pconnect odbc_prepare odbc_num_rows odbc_result "
     "odbc_result_all odbc_rollback odbc_setoption"},
    {936, 952, "База данных Oracle",
     "ora_bind ora_close ora_columnname ora_columntype ora_commit ora_commitoff "
     "ora_commiton ora_error ora_errorcode ora_exec ora_fetch ora_getcolumn ora_logoff "
     "ora_logon ora_open ora_parse ora_rollback"},
    {953, 980, "База данных Oracle 8",
     "ocidefinebyname ocibindbyname ocilogon ociplogon ocinlogon ocilogoff ociexecute "
     "ocicommit ocirollback ocinewdescriptor ocirowcount ocinumcols ociresult ocifetch "
     "ocifetchinto ocifetchstatement ocicolumnisnull ocicolumnsize ociserverversion "
     "ocistatementtype ocinewcursor ocifreestatement ocicolumnname ocicolumntype "
     "ociparse ocierror ociinternaldebug ocifreecursor"},
    {981, 1012, "База данных PostgreSQL",
     "pg_close pg_cmdtuples pg_connect pg_dbname pg_errormessage pg_exec "
     "pg_fetch_array pg_fetch_object pg_fetch_row pg_fieldisnull pg_fieldname "
     "pg_fieldnum pg_fieldprtlen pg_fieldsize pg_fieldtype pg_freeresult pg_getlastoid "
     "pg_host pg_loclose pg_locreate pg_loopen pg_loread pg_loreadall pg_lounlink "
     "pg_lowrite pg_numfields pg_numrows pg_options pg_pconnect pg_result pg_tty "
     "pg_port"},
    {1013, 1028, "База данных Sybase",
     "sybase_affected_rows sybase_close sybase_connect sybase_data_seek "
     "sybase_fetch_array sybase_fetch_field sybase_fetch_object sybase_fetch_row "
     "sybase_field_seek sybase_free_result sybase_num_fields sybase_num_rows "
     "sybase_pconnect sybase_query sybase_result sybase_select_db"},
    {1029, 1081, "Работа с календарем",
     "mcal_append_event mcal_close mcal_date_compare mcal_create_calendar "
     "mcal_date_valid mcal_day_of_week mcal_day_of_year mcal_days_in_month "
     "mcal_delete_event mcal_delete_calendar mcal_event_add_attribute mcal_event_init "
     "mcal_event_set_alarm mcal_event_set_category mcal_event_set_class "
     "mcal_event_set_description mcal_event_set_end mcal_event_set_title "
     "mcal_event_set_recur_daily mcal_event_set_recur_monthly_wday "
     "mcal_event_set_recur_none mcal_event_set_recur_weekly "
     "mcal_event_set_recur_yearly mcal_expunge mcal_fetch_current_stream_event "
     "mcal_fetch_event mcal_is_leap_year mcal_list_alarms mcal_list_events "
     "mcal_next_recurrence mcal_open mcal_popen mcal_rename_calendar mcal_reopen "
     "mcal_snooze mcal_store_event mcal_time_valid easter_date easter_days frenchtojd "
     "gregoriantojd jddayofweek jdmonthname jdtofrench jdtogregorian jdtojewish "
     "jdtojulian jdtounix jewishtojd juliantojd unixtojd mcal_event_set_start "
     "mcal_event_set_recur_monthly_mday"},
    {1082, 1098, "Функции сжатия",
     "gzclose gzcompress gzeof gzfile gzgetc gzgetss gzopen gzpassthru gzputs gzread "
     "gzrewind gzseek gztell gzuncompress gzwrite readgzfile gzgets"},
    {1099, 1111, "Дата и время",
     "checkdate date getdate gettimeofday gmdate gmmktime gmstrftime localtime "
     "microtime mktime strftime strtotime time"},
    {1112, 1146, "Функции шифрования",
     "mcrypt_cbc mcrypt_cfb mcrypt_create_iv mcrypt_ecb mcrypt_enc_get_algorithms_name "
     "mcrypt_enc_get_block_size mcrypt_enc_get_iv_size mcrypt_enc_get_key_size "
     "mcrypt_enc_get_modes_name mcrypt_enc_get_supported_key_sizes "
     "mcrypt_enc_is_block_algorithm mcrypt_enc_is_block_algorithm_mode "
     "mcrypt_enc_is_block_mode mcrypt_enc_self_test mcrypt_encrypt mcrypt_decrypt "
     "mcrypt_generic mcrypt_generic_end mcrypt_generic_init mcrypt_get_block_size "
     "mcrypt_get_cipher_name mcrypt_get_key_size mcrypt_get_iv_size "
     "mcrypt_list_algorithms mcrypt_list_modes mcrypt_module_get_algo_block_size "
     "mcrypt_module_get_algo_key_size mcrypt_module_get_algo_supported_key_sizes "
     "mcrypt_module_is_block_algorithm mcrypt_module_is_block_algorithm_mode "
     "mcrypt_module_is_block_mode mdecrypt_generic mcrypt_module_open "
     "mcrypt_module_self_test mcrypt_ofb"},
    {1147, 1149, "Кодирование GNU Recode", "recode recode_file recode_string"},
    {1150, 1201, "Обработка изображений",
     "getimagesize imagearc imagechar imagecharup imagecolorallocate "
     "imagecolordeallocate imagecolorat imagecolorclosest imagecolorexact "
     "imagecolorresolve imagegammacorrect imagecolorset imagecolorforindex "
     "imagecolorstotal imagecolortransparent imagecopy imagecopyresized imagecreate "
     "imagecreatefromgif imagecreatefromjpeg imagecreatefrompng imagedashedline "
     "imagedestroy imagefill imagefilledpolygon imagefilledrectangle imagefilltoborder "
     "imagefontheight imagegif imagefontwidth imagepng imagejpeg imageinterlace "
     "imageline imageloadfont imagepolygon imagepsbbox imagepsencodefont "
     "imagepsfreefont imagepsloadfont imagepsextendfont imagepsslantfont imagepstext "
     "imagerectangle imagesetpixel imagestring imagestringup imagesx imagesy "
     "imagettfbbox imagettftext imagetypes"},
    {1202, 1214, "Регулярные выражения",
     "ereg ereg_replace eregi eregi_replace split spliti sql_regcase preg_match "
     "preg_match_all preg_replace preg_split preg_quote preg_grep"},
};

// Walks the runs and the table side by side. Next holds the index at which the following run has
// to begin, so a gap or an overlap shows up at the first run that is out of place.
TEST_F(PhpFunctions, EntriesRunInTheirOrderAndGroups) {
  // Filling makes one message pass per entry, 1,215 in all. They come from creating the lists,
  // since the steps themselves make none.
  EXPECT_EQ(FillPasses, PHPFunctionCount);
  int Next = 0;
  std::set<std::string> Categories;
  for (const TRun& R : Runs) {
    // Stops the test at the first misplaced run, because the comparisons after it would only
    // report the same shift again for many entries.
    ASSERT_EQ(R.First, Next) << R.Category;
    const std::vector<std::string> Names = Split(R.Names, ' ');
    // This must be fatal: the loop below indexes Names by position, and a list that is too short
    // would be read past its end. The run 88 to 96, for example, needs exactly 9 names.
    ASSERT_EQ(int(Names.size()), R.Last - R.First + 1) << R.Category;
    for (int I = R.First; I <= R.Last; ++I) {
      // Subtracting First turns a table index into a position in the run: entry 160 in the run
      // that starts at 148 is Names[12], "deg2rad".
      EXPECT_EQ(PHPFunctionTable[I].Name, Names[I - R.First]) << I;
      EXPECT_EQ(PHPFunctionTable[I].Category, Cp1251(R.Category)) << I;
    }
    // The set keeps a repeated category once, so it ends up smaller than the number of runs.
    Categories.insert(R.Category);
    Next = R.Last + 1;
  }
  // Next is 1215 after the last run. Without this check, runs missing from the end of the list
  // would go unnoticed, as the loop would simply stop early.
  EXPECT_EQ(Next, PHPFunctionCount);
  // 55 runs but 54 categories means that exactly one category occurs in two separate runs.
  EXPECT_EQ(std::size(Runs), 55u);
  EXPECT_EQ(Categories.size(), 54u);
  // "Анализатор XML" comes back after the six directory functions.
  EXPECT_EQ(PHPFunctionTable[613].Category, PHPFunctionTable[620].Category);
  EXPECT_NE(PHPFunctionTable[614].Category, PHPFunctionTable[613].Category);
}

// Pins complete rows, including the spelling of the signatures. The spacing and punctuation belong
// to the stored text: "void print (string arg)" has a space before the bracket, and the entry for
// preg_grep ends in a semicolon.
TEST_F(PhpFunctions, QuotedRowsAndSignatures) {
  struct Row {
    int Index;
    const char* Name;
    const char* Syntax;
    const char* Line;
    const char* Category;
  };
  // The names and signatures are plain ASCII and are compared as they stand; the Russian texts go
  // through Cp1251 first.
  const Row Rows[] = {
      {31, "print", "void print (string arg)", "Функция print() выводит строку arg.", "Операции со строками"},
      {49, "strlen", "int strlen(string str)", "Функция strlen() возвращает длину строки.", "Операции со строками"},
      {160, "deg2rad", "double deg2rad(double number)", "Функция deg2rad() преобразует градусы в радианы.",
       "Математические функции"},
  };
  for (const Row& R : Rows) {
    const TPHPFunctions& E = PHPFunctionTable[R.Index];
    EXPECT_EQ(E.Name, R.Name);
    EXPECT_EQ(E.Syntax, R.Syntax);
    // Fatal, so that Get(0) is never called on an empty list. It also states that the quoted line
    // is the whole description.
    ASSERT_EQ(E.Description->GetCount(), 1) << R.Name;
    EXPECT_EQ(E.Description->Get(0), Cp1251(R.Line));
    EXPECT_EQ(E.Category, Cp1251(R.Category));
  }
  // The first and the last entry are checked by index. 1214 is PHPFunctionCount - 1, so a shift of
  // rows anywhere in between is likely to show here.
  EXPECT_EQ(PHPFunctionTable[0].Name, "addcslashes");
  EXPECT_EQ(PHPFunctionTable[0].Syntax, "string addcslashes(string str, string charlist)");
  EXPECT_EQ(PHPFunctionTable[0].Description->GetCount(), 1);
  EXPECT_EQ(PHPFunctionTable[1214].Name, "preg_grep");
  EXPECT_EQ(PHPFunctionTable[1214].Syntax, "array preg_grep(string pattern, array input);");
  EXPECT_EQ(PHPFunctionTable[1214].Description->GetCount(), 1);
  EXPECT_EQ(PHPFunctionTable[1214].Category, Cp1251("Регулярные выражения"));
  // Samples of the ways in which signatures mark arguments: brackets around a name, brackets
  // around a whole argument, an empty list and the word void. ArgumentCount below has to cope with
  // all four.
  const std::map<std::string, std::string> Signatures = {
      {"chunk_split", "string chunk_split(string string, int [chunklen], string [end])"},
      {"ereg", "int ereg(string pattern, mixed string, [array matches]);"},
      {"time", "int time();"},
      {"pi", "double pi(void)"},
  };
  // The result of the lookup is used directly as an index, so a name added to Signatures must
  // exist in the table.
  for (const auto& [Name, Syntax] : Signatures) EXPECT_EQ(PHPFunctionTable[IndexOfPHPFunction(Name)].Syntax, Syntax);
  // A description of more than one line, in contrast to the single-line rows above.
  EXPECT_EQ(PHPFunctionTable[IndexOfPHPFunction("chunk_split")].Description->GetCount(), 4);
  // Every description opens with "Функция", the name and "()".
  for (const auto& E : PHPFunctionTable)
    EXPECT_EQ(E.Description->Get(0).rfind(Cp1251("Функция ") + E.Name + "()", 0), 0u) << E.Name;
}

// Checks the totals over the whole table, which catch a line that was lost or appended twice in an
// entry no other test looks at.
TEST_F(PhpFunctions, DescriptionLineCounts) {
  int One = 0, Lines = 0;
  for (const auto& E : PHPFunctionTable) {
    const int N = E.Description->GetCount();
    // The comparison adds 1 for a description of exactly one line and 0 for any other length.
    One += N == 1;
    Lines += N;
  }
  // Of the 2,197 lines, 807 belong to one-line descriptions, so the remaining 408 entries share
  // 1,390 lines. A changed description normally needs one or both of these numbers adjusted.
  EXPECT_EQ(One, 807);
  EXPECT_EQ(Lines, 2197);
  // stat and lstat: an opening line, then a two-column table whose rows are separated by
  // empty lines and whose second column starts after 41 characters.
  for (const char* Name : {"stat", "lstat"}) {
    // A borrowed pointer: the table entry owns the list, and the pointer is valid only until the
    // list is freed or replaced.
    const TStrings* D = PHPFunctionTable[IndexOfPHPFunction(Name)].Description.get();
    ASSERT_EQ(D->GetCount(), 38) << Name;
    int Empty = 0;
    // Starts at 1 because the opening line has no columns.
    for (int32_t I = 1; I < D->GetCount(); ++I) {
      const std::string L = D->Get(I);
      if (L.empty()) {
        ++Empty;
        // An empty separator has no columns to check, and the length test below would reject it.
        continue;
      }
      // Fatal, because the next two lines read positions 40 and 41. A line that ended within the
      // first column would otherwise be indexed beyond its text.
      ASSERT_GT(L.size(), 41u) << Name << " line " << I;
      // A space at index 40 and something else at 41 fix the start of the second column. The code
      // page uses one byte per character, so a byte index is also a column number, even in Russian
      // text.
      EXPECT_EQ(L[40], ' ') << Name << " line " << I;
      EXPECT_NE(L[41], ' ') << Name << " line " << I;
    }
    EXPECT_EQ(Empty, 13) << Name;
    // The first separator comes directly after the opening line.
    EXPECT_TRUE(D->Get(1).empty());
  }
}

TEST_F(PhpFunctions, LookupLowerCasesTheWordAndTheUnnamedEntryHasItsName) {
  // Capitals and mixed case are both folded to the stored lower-case name, and the results are the
  // same indexes that the quoted rows use for strlen and print.
  EXPECT_EQ(IndexOfPHPFunction("STRLEN"), 49);
  EXPECT_EQ(IndexOfPHPFunction("Print"), 31);
  // -1 is the answer for a word that has no entry.
  EXPECT_EQ(IndexOfPHPFunction("nosuchfunction"), -1);
  // Entry 1185 draws a polygon outline, the filled one being imagefilledpolygon.
  EXPECT_EQ(PHPFunctionTable[1185].Name, "imagepolygon");
  EXPECT_EQ(PHPFunctionTable[1185].Syntax, "int imagepolygon(int im, array points, int num_points, int col)");
  // Goes the other way, from the name to the index, and shows that the name leads to this entry
  // and not to imagefilledpolygon at 1174.
  EXPECT_EQ(IndexOfPHPFunction("imagepolygon"), 1185);
}

// Each filling step sets exactly its own entries; together they set every entry once.
TEST(PhpFunctionSteps, EachStepFillsItsOwnEntries) {
  // This test belongs to no fixture, so it installs the pump itself and has to remove it before it
  // ends.
  SetReferenceMessagePump(&CountPass);
  // Starts from a table without content, whatever tests ran before. Freeing releases only the
  // lists, which is why the loop below clears the texts as well.
  FreePHPFunctions();
  for (auto& E : PHPFunctionTable) {
    // Left-over names would hide mistakes: a step that wrote into a foreign entry would store the
    // text already there, and the comparison with Before would see no change.
    E.Name.clear();
    E.Syntax.clear();
    E.Category.clear();
    // The steps append to a list they do not create. In the normal fill CreateLists supplies the
    // lists; here the steps are called alone, so the test has to.
    E.Description = std::make_unique<TStringList>();
  }
  struct Step {
    // Points to a step that takes no arguments; the test calls it through this pointer.
    void (*Run)();
    // Inclusive first and last indexes. It is a list because steps 4 and 5 write more than one
    // range.
    std::vector<std::pair<int, int>> Ranges;
  };
  // The expected ranges are written out separately from the code under test, so moving an entry
  // from one step to another means changing both places. Entries 143 to 147 belong to step 5 and
  // not to step 1, although their indexes follow on from it.
  const Step Steps[] = {
      {&FillPHPFunctions1, {{0, 142}}},
      {&FillPHPFunctions2, {{148, 306}}},
      {&FillPHPFunctions3, {{307, 463}}},
      {&FillPHPFunctions4, {{464, 613}, {620, 620}}},
      {&FillPHPFunctions5, {{143, 147}, {614, 619}, {621, 803}}},
      {&FillPHPFunctions6, {{804, 952}}},
      {&FillPHPFunctions7, {{953, 1028}}},
      {&FillPHPFunctions8, {{1029, 1201}}},
      {&FillPHPFunctions9, {{1202, 1214}}},
  };
  // Counts for each entry how many steps claim it. The counts are checked after the last step.
  std::vector<int> Filled(PHPFunctionCount, 0);
  int StepNo = 0;
  for (const Step& S : Steps) {
    ++StepNo;
    // A copy of the names taken just before the step runs. It holds filled names from earlier
    // steps and empty ones for entries still to come, and both must survive in entries outside the
    // step's ranges.
    std::vector<std::string> Before(PHPFunctionCount);
    for (int I = 0; I < PHPFunctionCount; ++I) Before[I] = PHPFunctionTable[I].Name;
    // Reset for each step, so that the check after the call sees the passes of this step alone.
    Passes = 0;
    S.Run();
    // A step makes no message pass. In a full fill the passes come from creating the lists
    // beforehand.
    EXPECT_EQ(Passes, 0) << StepNo;
    int Count = 0;
    // Adds the inclusive width of each range: step 4 gives 150 + 1 = 151 and step 5 gives 5 + 6 +
    // 183 = 194.
    for (const auto& [A, B] : S.Ranges) Count += B - A + 1;
    for (int I = 0; I < PHPFunctionCount; ++I) {
      bool Mine = false;
      // An entry belongs to the step if it lies in at least one of the ranges, both ends included.
      // For step 4, entry 620 is its own while 614 to 619 are not.
      for (const auto& [A, B] : S.Ranges) Mine = Mine || (I >= A && I <= B);
      if (Mine) {
        // The names were cleared at the start, so a name that is present now was written by this
        // step or by an earlier one. The final check of Filled rules out the earlier one.
        EXPECT_FALSE(PHPFunctionTable[I].Name.empty()) << StepNo << ": " << I;
        EXPECT_GE(PHPFunctionTable[I].Description->GetCount(), 1) << I;
        // Counted even if the expectations above fail, because Filled describes the ranges and not
        // the result of the fill.
        ++Filled[I];
      } else {
        // Only the name is compared, as a sign that the entry was touched; the other fields are
        // not.
        EXPECT_EQ(PHPFunctionTable[I].Name, Before[I]) << StepNo << " touched " << I;
      }
    }
    // Guards against a step whose ranges are empty or reversed, for which the loop above would
    // have nothing to check.
    EXPECT_GT(Count, 0);
  }
  // Exactly 1 everywhere means that the ranges neither overlap nor leave a gap: 143 + 159 + 157 +
  // 151 + 194 + 149 + 76 + 173 + 13 = 1,215.
  for (int I = 0; I < PHPFunctionCount; ++I) EXPECT_EQ(Filled[I], 1) << I;
  // Freeing releases 1,215 lists with 1,215 message passes and leaves the texts.
  Passes = 0;
  FreePHPFunctions();
  EXPECT_EQ(Passes, PHPFunctionCount);
  int Lists = 0;
  // The pointer converts to true while it owns a list, so the sum is the number of lists still
  // alive.
  for (const auto& E : PHPFunctionTable) Lists += E.Description ? 1 : 0;
  EXPECT_EQ(Lists, 0);
  // The name is still readable after the release, since only Description is given up.
  EXPECT_EQ(PHPFunctionTable[49].Name, "strlen");
  // Has to be reset again, because the release has just raised the counter to 1,215.
  Passes = 0;
  // Shows that a freed table can be filled again, and leaves it complete for tests that run later
  // in the same process.
  FillPHPFunctions();
  EXPECT_EQ(Passes, PHPFunctionCount);
  SetReferenceMessagePump(nullptr);
}

// --- The check against the installed php -------------------------------------

// Functions whose parameters changed in PHP versions later than the table describes.
const std::map<std::string, std::string> ChangedLater = {
    {"mktime", "the is_dst parameter was removed in PHP 7.0"},
    {"gmmktime", "the is_dst parameter was removed in PHP 7.0"},
};

// The number of arguments a signature lists: the text between the first "(" and the
// first ")", split at commas; empty or "void" is none.
int ArgumentCount(const std::string& Syntax) {
  // Takes the first closing bracket, so text after it, such as the semicolon in some signatures,
  // has no influence on the count.
  const size_t Open = Syntax.find('('), Close = Syntax.find(')');
  // -1 marks a signature without a usable pair of brackets. It can never pass as agreement later,
  // because the number of required parameters is at least 0.
  if (Open == std::string::npos || Close == std::string::npos || Close < Open) return -1;
  std::string Args = Syntax.substr(Open + 1, Close - Open - 1);
  // Trims leading spaces. If the text holds nothing but spaces, the search returns npos and the
  // whole string is erased.
  Args.erase(0, Args.find_first_not_of(' '));
  // Trims trailing spaces. On an empty string the search returns npos, adding 1 wraps it to 0, and
  // erasing from 0 leaves the string empty.
  Args.erase(Args.find_last_not_of(' ') + 1);
  // "int time();" and "double pi(void)" both end here with 0.
  if (Args.empty() || Args == "void") return 0;
  // One argument more than there are commas. Square brackets are not treated specially, so
  // optional arguments count too: "string string, int [chunklen], string [end]" has two commas and
  // gives 3.
  int N = 1;
  for (char C : Args) N += C == ',';
  return N;
}

// Asks php through reflection how many parameters each function takes and checks that the number
// listed in the table lies within that range. It compares counts only, not types or names, and
// functions unknown to the installed php are passed over.
TEST(PhpFunctionReflection, SignaturesAgreeWithTheInstalledPhp) {
  // The shell returns a non-zero status if php cannot be started, and the test is then reported as
  // skipped rather than failed. The version text itself is thrown away.
  if (std::system("php -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "php is not installed; the comparison is skipped";
  SetReferenceMessagePump(&CountPass);
  // Fills the table itself, so the test also works when it is run alone.
  FillPHPFunctions();
  SetReferenceMessagePump(nullptr);
  const std::string Dir = ::testing::TempDir();
  const std::string NamesFile = Dir + "/klv_php_names.txt";
  {
    // The enclosing block closes the stream, which writes out the buffered names. Without it php
    // could read an incomplete file, as the stream would stay open until the end of the test.
    std::ofstream Out(NamesFile);
    for (const auto& E : PHPFunctionTable) Out << E.Name << '\n';
  }
  // One php run for all names: name, required and total parameter counts, variadic flag;
  // "-" for a name php does not know as a function.
  const std::string Code =
      "foreach (file('php://stdin', FILE_IGNORE_NEW_LINES) as $n) {"
      " if (!function_exists($n)) { echo $n, \"\\t-\\n\"; continue; }"
      " $f = new ReflectionFunction($n);"
      " echo $n, \"\\t\", $f->getNumberOfRequiredParameters(), \"\\t\", $f->getNumberOfParameters(),"
      " \"\\t\", $f->isVariadic() ? 1 : 0, \"\\n\"; }";
  // The script is passed to -r inside double quotes, with the names on standard input. Sending
  // php's own messages to stderr keeps them out of the output that is parsed below.
  const std::string Command = "php -d display_errors=stderr -r \"" + [&] {
    std::string Q;
    for (char C : Code) {
      // Within double quotes the shell would interpret these three characters: $n would be
      // replaced by a shell variable and a quote would end the argument. With a backslash before
      // each of them php receives the script unchanged.
      if (C == '"' || C == '\\' || C == '$') Q += '\\';
      Q += C;
    }
    return Q;
  }() + "\" < " + NamesFile;
  // Opened for reading, so the pipe delivers what php writes to standard output.
  FILE* Pipe = popen(Command.c_str(), "r");
  ASSERT_NE(Pipe, nullptr);
  std::string Output;
  // Read in blocks until fread returns 0. Each block is appended with its length, because the
  // buffer has no terminating zero.
  char Buf[4096];
  while (size_t N = fread(Buf, 1, sizeof Buf, Pipe)) Output.append(Buf, N);
  // pclose waits for the process and returns its status, where 0 means that the script ran to its
  // end. It comes after the reading loop because php could not finish writing a long output while
  // nobody empties the pipe.
  ASSERT_EQ(pclose(Pipe), 0) << Output;
  // Only removed once php has ended, since php reads its input from this file.
  std::remove(NamesFile.c_str());

  // Maps a name to its signature, because the answers come back keyed by name and not by index.
  std::map<std::string, std::string> Syntax;
  for (const auto& E : PHPFunctionTable) Syntax[E.Name] = E.Syntax;
  // Answered counts the lines php returned, and Known counts those among them for which php has
  // such a function.
  int Known = 0, Answered = 0;
  // Remembers which names from ChangedLater this php knows, so that the others can be reported at
  // the end.
  std::set<std::string> Listed;
  for (const std::string& Line : Split(Output, '\n')) {
    const std::vector<std::string> F = Split(Line, '\t');
    // A valid line has two fields, name and "-", or four. This check is fatal because F[1] is read
    // next.
    ASSERT_GE(F.size(), 2u) << Line;
    // Anything php prints besides the answers would appear here as a name that is not in the
    // table. Testing with count first also matters because the [] used below would add a missing
    // name to the map.
    ASSERT_TRUE(Syntax.count(F[0])) << "php answered for an unknown name: " << Line;
    ++Answered;
    // Applies to functions of extensions that are not loaded, and also to language constructs such
    // as echo and isset, which function_exists does not report as functions.
    if (F[1] == "-") continue;
    // A known function has name, required count, total count and variadic flag. The Split above
    // drops empty fields, but these four are never empty.
    ASSERT_EQ(F.size(), 4u) << Line;
    ++Known;
    const int Required = std::stoi(F[1]), Total = std::stoi(F[2]);
    const bool Variadic = F[3] == "1";
    const int Count = ArgumentCount(Syntax[F[0]]);
    // The listed number must cover the required parameters and, unless the function is variadic,
    // must not exceed the total. For chunk_split the table lists 3; with 1 required and 3 in total
    // that agrees, because the optional ones may be listed.
    const bool Agrees = Count >= Required && (Variadic || Count <= Total);
    // For these names the expectation is reversed: they have to disagree. The check fails as soon
    // as one of them agrees, so that the list cannot keep exceptions that are no longer needed.
    if (ChangedLater.count(F[0])) {
      Listed.insert(F[0]);
      EXPECT_FALSE(Agrees) << F[0] << " now agrees with php; take it off the list";
      // Skips the ordinary check, which a listed name is expected to fail.
      continue;
    }
    EXPECT_TRUE(Agrees) << F[0] << ": " << Syntax[F[0]] << " lists " << Count << " arguments, php takes " << Required
                        << " to " << (Variadic ? std::string("any") : std::to_string(Total));
  }
  // php prints one line for every name it reads, known or not, so a smaller number means that the
  // output was cut short.
  EXPECT_EQ(Answered, PHPFunctionCount);
  // Without a lower limit the test would pass even if php recognised almost nothing and hardly any
  // signature had been compared.
  EXPECT_GT(Known, 300) << "php knows too few of the table's functions to compare";
  // A listed name that php does not know could be neither confirmed nor refuted, so it is only
  // noted and does not fail the test.
  for (const auto& [Name, Reason] : ChangedLater)
    if (!Listed.count(Name)) std::printf("note: %s is unknown to this php (%s)\n", Name.c_str(), Reason.c_str());
}

// --- Variables, directives and build options ---------------------------------

class PhpReference : public ::testing::Test {
 protected:
  // Fills all three tables under one running pass count. Passes is reset once before the first
  // fill, so FillPasses is the sum over the three.
  static void SetUpTestSuite() {
    SetReferenceMessagePump(&CountPass);
    Passes = 0;
    FillPHPVars();
    FillCompileOptions();
    FillDirectives();
    FillPasses = Passes;
  }
  static void TearDownTestSuite() { SetReferenceMessagePump(nullptr); }
  // Shared by the whole suite and written only during its set-up.
  static int FillPasses;
};
int PhpReference::FillPasses = 0;

// Works for the three entry types alike because it uses nothing but their Description. The lists
// must exist, so it can only be called between a fill and the matching release.
template <class T>
int LinesIn(const T* Table, int32_t Count) {
  int N = 0;
  for (int32_t I = 0; I < Count; ++I) N += Table[I].Description->GetCount();
  return N;
}

TEST_F(PhpReference, VariablesInOrderWithTheirTypesAndGroups) {
  // One pass per list created: 30 variables, 38 build options and 86 directives make 154.
  EXPECT_EQ(FillPasses, 30 + 38 + 86);
  const std::vector<std::string> Names = Split(
      "DOCUMENT_ROOT GATEWAY_INTERFACE HTTP_ACCEPT HTTP_ACCEPT_CHARSET HTTP_ACCEPT_LANGUAGE HTTP_CONNECTION "
      "HTTP_ENCODING HTTP_HOST HTTP_REFERER HTTP_USER_AGENT PATH_TRANSLATED QUERY_STRING REMOTE_ADDR REMOTE_PORT "
      "REQUEST_METHOD REQUEST_URI SCRIPT_FILENAME SCRIPT_NAME SERVER_ADMIN SERVER_NAME SERVER_PORT SERVER_PROTOCOL "
      "SERVER_SIGNATURE SERVER_SOFTWARE argv argc PHP_SELF HTTP_COOKIE_VARS HTTP_GET_VARS HTTP_POST_VARS",
      ' ');
  // Fatal, because the loop indexes Names up to PHPVarCount.
  ASSERT_EQ(Names.size(), size_t(PHPVarCount));
  for (int I = 0; I < PHPVarCount; ++I) {
    const TPHPVars& V = PHPVarTable[I];
    EXPECT_EQ(V.Name, Names[I]);
    // Holds for argv, argc and the three HTTP_*_VARS entries at 27 to 29. Index 26, PHP_SELF, lies
    // between them and is declared as a string.
    const bool IsArray = I == 24 || I == 25 || I >= 27;
    // The signature is just the type word and the name, as in "string SCRIPT_NAME".
    EXPECT_EQ(V.Syntax, (IsArray ? "array " : "string ") + V.Name) << I;
    // The first 24 entries form the Apache group and the last 6 the PHP group, so the table order
    // decides the expected category.
    EXPECT_EQ(V.Category, Cp1251(I < 24 ? "Переменные Apache" : "Переменные PHP")) << I;
    // Four entries have two lines, HTTP_USER_AGENT at 9 and the three from 27 on. That gives 30 +
    // 4 = 34, the total checked after the loop.
    const int Expected = I == 9 || I >= 27 ? 2 : 1;
    EXPECT_EQ(V.Description->GetCount(), Expected) << V.Name;
    const std::string First = V.Description->Get(0);
    // The opening word may be either of the two and is not tied to the type in Syntax. Searching
    // backwards from position 0 can only match at the very start, so a result of 0 means that the
    // text begins with the prefix.
    EXPECT_TRUE(First.rfind(Cp1251("Переменная ") + V.Name, 0) == 0 || First.rfind(Cp1251("Массив ") + V.Name, 0) == 0)
        << V.Name;
  }
  EXPECT_EQ(LinesIn(PHPVarTable, PHPVarCount), 34);
  EXPECT_EQ(PHPVarTable[17].Description->Get(0), Cp1251("Переменная SCRIPT_NAME содержит путь к текущему сценарию."));
  EXPECT_EQ(PHPVarTable[24].Description->Get(0),
            Cp1251("Массив argv содержит список опций, которые передаются в сценарий PHP, если он выполняется из "
                   "командной строки."));
  // The description lookup upper-cases the word, so the lower-case argv and argc stay unfound.
  EXPECT_EQ(IndexOfPHPVar("script_name"), 17);
  EXPECT_EQ(IndexOfPHPVar("argv"), -1);
  EXPECT_EQ(IndexOfPHPVar("argc"), -1);
}

TEST_F(PhpReference, DirectivesWithTheirValueTypes) {
  const std::vector<std::string> Names = Split(
      "asp_tags auto_append_file cgi_ext auto_prepend_file display_errors doc_root error_log error_reporting "
      "open_basedir gpc_order ignore_user_abort include_path isapi_ext log_errors magic_quotes_gpc "
      "magic_quotes_runtime magic_quotes_sybase max_execution_time memory_limit nsapi_ext short_open_tag "
      "sql.safe_mode track_errors track_vars upload_tmp_dir user_dir variable_order warn_plus_overloading enable_dl "
      "extension_dir extension browscap smtp sendmail_from sendmail_path mysql.allow_persistent mysql.default_host "
      "mysql.default_user mysql.default_password mysql.max_persistent mysql.max_links msql.allow_persistent "
      "msql.max_persistent msql.max_links pgsql.allow_persistent pgsql.max_persistent pgsql.max_links "
      "sybase.allow_persistent sybase.max_persistent sybase.max_links sybct.allow_persistent sybct.max_persistent "
      "sybct.max_links sybct.min_server_severity sybct.min_client_severity sybct.login_timeout sybct.timeout "
      "sybct.hostname ifx.allow_persistent ifx.max_persistent ifx.max_links ifx.default_host ifx.default_user "
      "ifx.default_password ifx.blobinfile ifx.textasvarchar ifx.byteasvarchar ifx.charasvarchar ifx.nullformat "
      "uodbc.default_db uodbc.default_user uodbc.default_pw uodbc.allow_persistent uodbc.max_persistent "
      "uodbc.max_links bcmath.scale debugger.host debugger.port debugger.enabled safe_mode safe_mode_exec_dir "
      "php_value php_flag php_admin_value php_admin_flag engine",
      ' ');
  ASSERT_EQ(Names.size(), size_t(DirectiveCount));
  // These four take a name and a value, so their signature is a usage pattern and not "name type"
  // like the rest. They are compared in full.
  const std::map<std::string, std::string> Special = {{"php_value", "php_value name value"},
                                                      {"php_flag", "php_flag name on | off"},
                                                      {"php_admin_value", "php_admin_value name value"},
                                                      {"php_admin_flag", "php_admin_flag name off | on"}};
  for (int I = 0; I < DirectiveCount; ++I) {
    const TDirectives& D = DirectiveTable[I];
    EXPECT_EQ(D.Name, Names[I]);
    if (Special.count(D.Name)) {
      EXPECT_EQ(D.Syntax, Special.at(D.Name));
    } else {
      // Everything after the first space is the type: "asp_tags boolean" gives "boolean". If there
      // were no space, npos + 1 would wrap to 0 and the whole text would be taken, which the type
      // check below then rejects.
      const std::string Type = D.Syntax.substr(D.Syntax.find(' ') + 1);
      // The part before the space has to repeat the name of the entry exactly.
      EXPECT_EQ(D.Syntax.substr(0, D.Syntax.find(' ')), D.Name);
      EXPECT_TRUE(Type == "boolean" || Type == "integer" || Type == "string") << D.Syntax;
    }
    // A result of 0 means that the text starts with this prefix, because the search is not allowed
    // to begin later than position 0.
    EXPECT_EQ(D.Description->Get(0).rfind(Cp1251("Директива ") + D.Name, 0), 0u) << D.Name;
  }
  // 145 lines over 86 directives, so 59 lines come on top of the first ones.
  EXPECT_EQ(LinesIn(DirectiveTable, DirectiveCount), 145);
  EXPECT_EQ(DirectiveTable[0].Syntax, "asp_tags boolean");
  EXPECT_EQ(DirectiveTable[85].Syntax, "engine boolean");
  EXPECT_EQ(DirectiveTable[2].Syntax, "cgi_ext string");
  EXPECT_EQ(DirectiveTable[IndexOfDirective("memory_limit")].Syntax, "memory_limit integer");
  EXPECT_EQ(DirectiveTable[2].Description->Get(0), Cp1251("Директива cgi_ext пока не реализована."));
  for (const char* Ext : {"cgi_ext", "isapi_ext", "nsapi_ext"})
    EXPECT_EQ(DirectiveTable[IndexOfDirective(Ext)].Description->GetCount(), 1) << Ext;
  // asp_tags: the longest description, three paragraphs and six example lines.
  const TStrings* Asp = DirectiveTable[0].Description.get();
  ASSERT_EQ(Asp->GetCount(), 9);
  for (int32_t I = 0; I < 9; ++I) EXPECT_EQ(Asp->Get(I).rfind("  ", 0) == 0, I >= 3) << I;
  // Starts at 1 to leave out asp_tags itself; the other descriptions must all be shorter than its
  // 9 lines.
  for (int I = 1; I < DirectiveCount; ++I) EXPECT_LT(DirectiveTable[I].Description->GetCount(), 9) << I;
  // The word is lower-cased before the search. The dot is part of the name and has to be given.
  EXPECT_EQ(IndexOfDirective("MYSQL.MAX_LINKS"), 40);
}

TEST_F(PhpReference, BuildOptionsAndTheirFolders) {
  const std::vector<std::string> Names = Split(
      "disable-short-tags disable-syntax-hl disable-unified-odbc enable-bcmath enable-c9x-inline enable-debug "
      "enable-debugger enable-discard-path enable-force-cgi-redirect enable-magic-quotes enable-safe-mode "
      "enable-sysvsem enable-sysvshm enable-track-vars enable-url-includes help with-adabas with-apache "
      "with-config-file-path with-custom-odbc with-dbase with-exec-dir with-fhttpd with-filepro with-iodbc with-ldap "
      "with-mcrypt with-msql with-mysql with-openlink with-oracle with-pgsql with-solid with-sybase with-sybase-ct "
      "with-system-regex with-velocis with-xml",
      ' ');
  ASSERT_EQ(Names.size(), size_t(CompileOptionCount));
  // The 17 options that take a directory. The others, among them with-dbase and with-xml, must
  // appear without "=DIR", so an option missing from this set makes the test fail as well as one
  // too many.
  const std::set<std::string> Folders = {"with-adabas",      "with-apache",   "with-config-file-path",
                                         "with-custom-odbc", "with-exec-dir", "with-fhttpd",
                                         "with-ldap",        "with-mcrypt",   "with-msql",
                                         "with-mysql",       "with-openlink", "with-oracle",
                                         "with-pgsql",       "with-solid",    "with-sybase",
                                         "with-sybase-ct",   "with-velocis"};
  for (int I = 0; I < CompileOptionCount; ++I) {
    const TCompileOptions& O = CompileOptionTable[I];
    EXPECT_EQ(O.Name, Names[I]);
    // Option is the name with two dashes in front and, for members of Folders, "=DIR" behind it:
    // "--with-mysql=DIR" but "--with-dbase".
    EXPECT_EQ(O.Option, "--" + O.Name + (Folders.count(O.Name) ? "=DIR" : "")) << O.Name;
    EXPECT_EQ(O.Description->Get(0).rfind(Cp1251("Эта опция"), 0), 0u) << O.Name;
  }
  // 38 options with 44 lines, so 6 lines go beyond the first ones.
  EXPECT_EQ(LinesIn(CompileOptionTable, CompileOptionCount), 44);
  // The lookup takes the bare name, without the dashes and the directory part.
  EXPECT_EQ(CompileOptionTable[IndexOfCompileOption("with-mysql")].Option, "--with-mysql=DIR");
  EXPECT_EQ(CompileOptionTable[1].Description->Get(0), Cp1251("Эта опция отключает выделение элементов синтаксиса."));
  EXPECT_EQ(CompileOptionTable[15].Description->Get(0),
            Cp1251("Эта опция отображает все опции конфигурации с краткими описаниями."));
}

TEST(PhpReferenceLifecycle, FreeingTheThreeTablesReleases154Lists) {
  // The test fills the tables itself, so that there are lists to release even if it runs alone or
  // first.
  SetReferenceMessagePump(&CountPass);
  FillPHPVars();
  FillCompileOptions();
  FillDirectives();
  // Reset after the fills, which have already counted passes of their own; from here only the
  // releases are counted.
  Passes = 0;
  FreePHPVars();
  FreeCompileOptions();
  FreeDirectives();
  // One pass for each list released, the same 30 + 38 + 86 as for the fill.
  EXPECT_EQ(Passes, 154);
  // Adds up the lists still owned by the three tables, so a single number shows whether any of
  // them kept one.
  int Lists = 0;
  for (const auto& E : PHPVarTable) Lists += E.Description ? 1 : 0;
  for (const auto& E : DirectiveTable) Lists += E.Description ? 1 : 0;
  for (const auto& E : CompileOptionTable) Lists += E.Description ? 1 : 0;
  EXPECT_EQ(Lists, 0);
  // The texts survive the release here too; index 85 is the last directive.
  EXPECT_EQ(DirectiveTable[85].Name, "engine");
  // Restores the lists, so that a test running later finds the tables complete. The pump is
  // removed only after that.
  FillPHPVars();
  FillCompileOptions();
  FillDirectives();
  SetReferenceMessagePump(nullptr);
}

}  // namespace
